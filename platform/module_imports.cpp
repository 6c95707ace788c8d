// Linked into every module the program loads (module_door.h): the window system's calls
// that a module makes, each made through the table the program handed over. The
// module's own code calls them by their usual names, as the same code linked into a
// test calls the window system itself.
#include "platform/gdi/surface.h"
#include "platform/base/end_signals.h"
#include "platform/base/wait_watch.h"
#include "platform/module_door.h"

namespace module_door {

namespace {

// Set by the entry point before anything else of the module runs; the program calls
// nothing of a module whose table was not kept.
const ModuleServices* services = nullptr;

}  // namespace

const ModuleServices* Services() { return services; }

bool AcceptServices(const ModuleServices* offered) {
  if (!offered || offered->version != kModuleDoorVersion || offered->size < sizeof(ModuleServices)) return false;
  services = offered;
  return true;
}

}  // namespace module_door

namespace base {

int EndSignalFd() { return module_door::services->endSignalFd(); }
bool TakeEndSignal() { return module_door::services->takeEndSignal(); }
int PrepareWaitWatch(pollfd* fds, int max, int* timeoutMs) {
  return module_door::services->prepareWaitWatch(fds, max, timeoutMs);
}
bool RunWaitWatch(const pollfd* fds, int count) { return module_door::services->runWaitWatch(fds, count); }
void SetWaitWatch(const WaitWatch* watch) { module_door::services->setWaitWatch(watch); }

}  // namespace base

namespace gdi {

void Surface::materialize(const Rect& r) const { module_door::services->materializeSurface(this, &r); }

}  // namespace gdi
