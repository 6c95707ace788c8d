// The entry points libFuzzer calls in a fuzz target, which each target defines.
#ifndef TAVRINEL_FUZZ_FUZZ_TARGET_H
#define TAVRINEL_FUZZ_FUZZ_TARGET_H

#include <cstddef>
#include <cstdint>

extern "C" {
// Runs the target on one input; returns 0.
int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Called once before the first input, where a target defines it.
int LLVMFuzzerInitialize(int* argc, char*** argv);
}

#endif
