// Linked into a second build of tavrinel-headless: the same program and data layout,
// a different executable. Its instances are no peers of the real build's.
extern "C" __attribute__((used)) const char kAnotherBuild[] = "another build of tavrinel-headless";
