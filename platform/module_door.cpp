// The program's table of the window system's services for its modules (module_door.h).
#include "platform/module_door.h"

#include "platform/access_door.h"
#include "platform/base/end_signals.h"
#include "platform/base/wait_watch.h"
#include "platform/gdi/surface.h"

namespace module_door {

namespace {

int EndSignalFd() { return base::EndSignalFd(); }
bool TakeEndSignal() { return base::TakeEndSignal(); }
void MaterializeSurface(const gdi::Surface* surface, const gdi::Rect* area) { surface->materialize(*area); }
int PrepareWaitWatch(pollfd* fds, int max, int* timeoutMs) { return base::PrepareWaitWatch(fds, max, timeoutMs); }
bool RunWaitWatch(const pollfd* fds, int count) { return base::RunWaitWatch(fds, count); }
void SetWaitWatch(const base::WaitWatch* watch) { base::SetWaitWatch(watch); }

// Constant: filled when the program is linked, never written after.
const ModuleServices kProgramServices = {
    .version = kModuleDoorVersion,
    .size = sizeof(ModuleServices),
    .endSignalFd = EndSignalFd,
    .takeEndSignal = TakeEndSignal,
    .materializeSurface = MaterializeSurface,
    .prepareWaitWatch = PrepareWaitWatch,
    .runWaitWatch = RunWaitWatch,
    .setWaitWatch = SetWaitWatch,
    .access = &access_door::Queries(),
};

}  // namespace

const ModuleServices& ProgramServices() { return kProgramServices; }

}  // namespace module_door
