// tavrinel-wayland.so: the Wayland screen as a module of its own (platform/module_door.h),
// loaded by the program only when it is to show its windows on a compositor, so that on
// an X display it loads none of libwayland, libxkbcommon and libffi.
#include <cstring>
#include <memory>
#include <string>

#include "platform/module_door.h"
#include "platform/screen/wayland/wayland_screen.h"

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
  std::unique_ptr<screen::WaylandScreen> wayland = screen::WaylandScreen::Open(nullptr, why);
  if (!wayland) {
    CopyOut(why, error, errorSize);
    return nullptr;
  }
  // A meeting name cut short would let copies on different compositors meet.
  if (!CopyOut(wayland->displayName(), display, displaySize)) {
    CopyOut("tavrinel: the Wayland compositor's socket has too long a name", error, errorSize);
    return nullptr;
  }
  return wayland.release();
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
