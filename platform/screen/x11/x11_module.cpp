// tavrinel-x11.so: the X11 screen as a module of its own (platform/module_door.h),
// loaded by the program only when it shows its windows on an X display, so that on a
// Wayland compositor it maps none of libX11, libxcb and their libraries.
#include "platform/module_door.h"
#include "platform/screen/screen_module.h"
#include "platform/screen/x11/x11_screen.h"

namespace {

screen::ScreenBackend* OpenScreen(char* display, size_t displaySize, char* error, size_t errorSize) {
  return screen::OpenForProgram<screen::X11Screen>("tavrinel: the X display has too long a name", display,
                                                   displaySize, error, errorSize);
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
