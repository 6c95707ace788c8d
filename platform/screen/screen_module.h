// What a screen module's one call (ModuleDescription::openScreen, module_door.h) does,
// whichever screen it opens: opens it, and writes the name its copies meet by and any
// error into the program's buffers, so that no text crosses the door as an object.
#ifndef TAVRINEL_SCREEN_SCREEN_MODULE_H
#define TAVRINEL_SCREEN_SCREEN_MODULE_H

#include <cstring>
#include <memory>
#include <string>

#include "platform/screen/screen_backend.h"

namespace screen {

// Writes `text` into the caller's buffer, cut to fit; false when it had to be cut.
inline bool CopyOut(const std::string& text, char* to, size_t size) {
  if (size == 0) return false;
  size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
  return n == text.size();
}

// Opens a `Screen` (Screen::Open(nullptr, why), displayName()) for the program, which
// owns it; null with `error` written when it cannot be opened, or when the name its
// copies meet by does not fit `display`: `tooLong` then says so, since a meeting name
// cut short would let copies on different displays meet.
template <class Screen>
ScreenBackend* OpenForProgram(const char* tooLong, char* display, size_t displaySize, char* error, size_t errorSize) {
  std::string why;
  std::unique_ptr<Screen> opened = Screen::Open(nullptr, why);
  if (!opened) {
    CopyOut(why, error, errorSize);
    return nullptr;
  }
  if (!CopyOut(opened->displayName(), display, displaySize)) {
    CopyOut(tooLong, error, errorSize);
    return nullptr;
  }
  return opened.release();
}

}  // namespace screen

#endif
