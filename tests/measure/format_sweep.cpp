// Every binary32 bit pattern through FormatRealG and ToDecimalDigits, against the
// independent model. Opt-in (scripts/sweep-format, or ctest -L sweep): it takes
// about 25 CPU-minutes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/measure/reference_format.h"

namespace {
uint32_t EveryPattern(uint64_t index) { return static_cast<uint32_t>(index); }
}  // namespace

int main(int argc, char** argv) {
  unsigned threads = std::thread::hardware_concurrency();
  if (argc > 1) {
    threads = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  }
  if (threads == 0) {
    threads = 1;
  }
  const uint64_t total = uint64_t{1} << 32;
  const auto start = std::chrono::steady_clock::now();
  const uint64_t mismatches = CompareWithReference(EveryPattern, 0, total, 3, threads);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu binary32 patterns on %u threads in %.1f s: %llu mismatches\n",
              static_cast<unsigned long long>(total), threads, seconds,
              static_cast<unsigned long long>(mismatches));
  return mismatches == 0 ? 0 : 1;
}
