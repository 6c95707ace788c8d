// tavrinel-wayland.so: the Wayland screen as a module of its own (platform/module_door.h),
// loaded by the program only when it is to show its windows on a compositor, so that on
// an X display it loads none of libwayland, libxkbcommon and libffi.
#include "platform/module_door.h"
#include "platform/screen/screen_module.h"
#include "platform/screen/wayland/wayland_screen.h"

namespace {

screen::ScreenBackend* OpenScreen(char* display, size_t displaySize, char* error, size_t errorSize) {
  return screen::OpenForProgram<screen::WaylandScreen>("tavrinel: the Wayland compositor's socket has too long a name",
                                                       display, displaySize, error, errorSize);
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
