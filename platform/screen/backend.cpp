/*
 * Holds a non-owning pointer to the current screen; Backend aborts the program unless SetBackend
 * has stored one first.
 */
#include "platform/screen/screen_backend.h"

#include <cstdio>
#include <cstdlib>

namespace screen {

namespace {
ScreenBackend* current = nullptr;
}

ScreenBackend& Backend() {
  if (!current) {
    std::fputs("tavrinel: the window system has no screen\n", stderr);
    std::abort();
  }
  return *current;
}

void SetBackend(ScreenBackend* backend) { current = backend; }

}  // namespace screen
