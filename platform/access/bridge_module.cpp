// tavrinel-access-bridge.so: the accessibility bridge (access_bridge.h) as a module of its
// own, loaded by the watch (access_watch.cpp) the first time an assistive technology
// listens, and kept loaded from then on. Its calls are bridge_calls.h's.
#include <memory>

#include "platform/access/access_bridge.h"
#include "platform/access/bridge_calls.h"
#include "platform/module_door.h"

namespace a11y {

namespace {

// The one bridge, while joined: a plain pointer, so that loading the module builds and
// registers nothing.
Bridge* bridge = nullptr;

void Leave() {
  delete bridge;
  bridge = nullptr;
}

bool Join(const char* address, bool globalCoordinates) {
  Leave();
  auto joining = std::make_unique<Bridge>(*module_door::Services()->access, globalCoordinates);
  if (!joining->join(address)) return false;
  bridge = joining.release();
  return true;
}

bool Connected() { return bridge && bridge->connected(); }

int Prepare(pollfd* fds, int max, int* timeoutMs) { return Connected() ? bridge->prepare(fds, max, timeoutMs) : 0; }

void Ready(const pollfd* fds, int count) {
  if (!Connected()) return;
  bridge->ready(fds, count);
  // The bus went away: so does the bridge.
  if (!bridge->connected()) Leave();
}

const AccessBridgeCalls kCalls = {
    .join = Join,
    .leave = Leave,
    .connected = Connected,
    .prepare = Prepare,
    .ready = Ready,
};

const ModuleDescription kDescription = {
    .version = kModuleDoorVersion,
    .servicesSize = sizeof(ModuleServices),
    .openScreen = nullptr,
    .startAccess = nullptr,
    .accessBridge = &kCalls,
};

}  // namespace

Bridge* ListeningBridge() { return Connected() ? bridge : nullptr; }

}  // namespace a11y

extern "C" const ModuleDescription* TavrinelModuleEntry(const ModuleServices* services) {
  module_door::AcceptServices(services);
  return &a11y::kDescription;
}
