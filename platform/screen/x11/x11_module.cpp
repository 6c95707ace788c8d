// tavrinel-x11.so: the X11 screen as a module of its own (platform/module_door.h),
// loaded by the program only when it shows its windows on an X display, so that on a
// Wayland compositor it maps none of libX11, libxcb and their libraries.
#include <cstring>
#include <memory>
#include <string>

#include "platform/module_door.h"
#include "platform/screen/x11/x11_screen.h"

namespace {

// Writes `text` into the caller's buffer, cut to fit; false when it had to be cut.
bool CopyOut(const std::string& text, char* to, size_t size) {
  if (size == 0) return false;
  size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
  return n == text.size();
}

screen::ScreenBackend* OpenScreen(char* display, size_t displaySize, char* error, size_t errorSize) {
  std::string why;
  std::unique_ptr<screen::X11Screen> x11 = screen::X11Screen::Open(nullptr, why);
  if (!x11) {
    CopyOut(why, error, errorSize);
    return nullptr;
  }
  // A meeting name cut short would let copies on different displays meet.
  if (!CopyOut(x11->displayName(), display, displaySize)) {
    CopyOut("tavrinel: the X display has too long a name", error, errorSize);
    return nullptr;
  }
  return x11.release();
}

const ModuleDescription kDescription = {
    .version = kModuleDoorVersion,
    .servicesSize = sizeof(ModuleServices),
    .openScreen = OpenScreen,
};

}  // namespace

extern "C" const ModuleDescription* TavrinelModuleEntry(const ModuleServices* services) {
  module_door::AcceptServices(services);
  return &kDescription;
}
