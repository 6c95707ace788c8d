// The program's table of the window system's services for its modules (module_door.h).
#include "platform/module_door.h"

#include "platform/gdi/surface.h"
#include "platform/base/end_signals.h"

namespace module_door {

namespace {

int EndSignalFd() { return base::EndSignalFd(); }
bool TakeEndSignal() { return base::TakeEndSignal(); }
void MaterializeSurface(const gdi::Surface* surface, const gdi::Rect* area) { surface->materialize(*area); }

// Constant: filled when the program is linked, never written after.
const ModuleServices kProgramServices = {
    .version = kModuleDoorVersion,
    .size = sizeof(ModuleServices),
    .endSignalFd = EndSignalFd,
    .takeEndSignal = TakeEndSignal,
    .materializeSurface = MaterializeSurface,
};

}  // namespace

const ModuleServices& ProgramServices() { return kProgramServices; }

}  // namespace module_door
