// Linked into a second build of tavrinel-headless: the same program and data layout,
// a different executable. Its instances are no peers of the real build's. Kept by the
// linker (retain) though nothing reads it: dropped with the unreached sections, it left
// an executable byte for byte the real one wherever the build's paths leave no trace.
extern "C" __attribute__((used, retain)) const char kAnotherBuild[] = "another build of tavrinel-headless";
