// tavrinel-access.so: the watch for an assistive technology, a module of its own
// (platform/module_door.h), loaded by the program once its first frame is shown where
// there is a session bus or an accessibility bus named (AT_SPI_BUS_ADDRESS, the screen's
// AT_SPI_BUS). On the session bus it keeps one watch, of org.a11y.Status, read without
// starting the accessibility bus: while IsEnabled or ScreenReaderEnabled says an
// assistive technology listens, the bridge joins the accessibility bus; when neither does
// any more, it leaves, and sends nothing. The bridge is a module of its own
// (tavrinel-access-bridge.so, bridge_calls.h), loaded the first time it joins: while
// nobody listens, this file and sd-bus are all that is mapped of accessibility.
//
// Where the accessibility bus is: AT_SPI_BUS_ADDRESS, else the screen's AT_SPI_BUS,
// else the launcher's GetAddress, as at-spi2's own clients look; only a unix: address
// is taken (access_door::NamedBus says why).
//
// Whether anyone listens. With org.a11y.Bus on the session bus, IsEnabled and
// ScreenReaderEnabled say, even where an address is named: the launcher sets AT_SPI_BUS
// whenever it starts the bus, which desktops do at login whether or not a reader runs,
// so a named bus says only that one is there. With no session bus, or none with the
// launcher on it, nothing can say: there an accessibility bus named is the one sign,
// and the bridge joins it (as the toolkits' bridges do), since that is the only way a
// reader on it hears the program; it leaves when that bus goes away.
#include <dlfcn.h>
#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/access/bridge_calls.h"
#include "platform/access/bus_timeout.h"
#include "platform/access_door.h"
#include "platform/base/wait_watch.h"
#include "platform/module_door.h"

namespace a11y {

namespace {

constexpr const char* kA11yBus = "org.a11y.Bus";
constexpr const char* kA11yBusPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";
constexpr const char* kBridgeModule = "tavrinel-access-bridge.so";

struct Watch {
  sd_bus* session = nullptr;  // null: no session bus, the named bus is the one sign
  bool global = true;
  bool launcher = false;  // org.a11y.Bus answered on the session bus
  bool isEnabled = false, screenReader = false;
  bool joined = false;  // wanted on the accessibility bus (it may yet be on its way)
  const AccessBridgeCalls* bridge = nullptr;  // the bridge's module, once loaded
};

Watch* watch = nullptr;

std::string NamedBus() { return access_door::NamedBus(*module_door::Services()->access); }

// The bridge's module, beside this one, loaded once through the same door.
const AccessBridgeCalls* BridgeModule() {
  if (watch->bridge) return watch->bridge;
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&TavrinelModuleEntry), &self) || !self.dli_fname) return nullptr;
  std::string path = self.dli_fname;
  path.replace(path.rfind('/') + 1, std::string::npos, kBridgeModule);
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto entry = module ? reinterpret_cast<ModuleEntry>(dlsym(module, TAVRINEL_MODULE_ENTRY)) : nullptr;
  const ModuleDescription* d = entry ? entry(module_door::Services()) : nullptr;
  if (!d || d->version != kModuleDoorVersion || d->servicesSize > module_door::Services()->size || !d->accessBridge) {
    const char* why = module ? nullptr : dlerror();
    std::fprintf(stderr, "tavrinel: cannot load the accessibility bridge: %s\n",
                 why ? why : (path + " is not this tavrinel's").c_str());
    if (module) dlclose(module);
    return nullptr;
  }
  return watch->bridge = d->accessBridge;
}

void Join(const char* address) {
  if (const AccessBridgeCalls* bridge = BridgeModule()) bridge->join(address, watch->global);
}

bool Connected() { return watch->bridge && watch->bridge->connected(); }

int OnAddress(sd_bus_message* reply, void*, sd_bus_error*) {
  const char* address = nullptr;
  if (!watch || !watch->joined || Connected()) return 0;
  if (!sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "s", &address) >= 0 &&
      access_door::IsUnixAddress(address))
    Join(address);
  return 0;
}

// A call to the accessibility bus's launcher that never starts it.
int CallLauncher(const char* iface, const char* member, sd_bus_message_handler_t handler, const char* arg) {
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_method_call(watch->session, &m, kA11yBus, kA11yBusPath, iface, member);
  if (r >= 0 && arg) r = sd_bus_message_append(m, "s", arg);
  if (r >= 0) r = sd_bus_message_set_auto_start(m, 0);
  if (r >= 0) r = sd_bus_call_async(watch->session, nullptr, m, handler, nullptr, kCallTimeoutUsec);
  sd_bus_message_unref(m);
  return r;
}

// Joins while someone listens, leaves when nobody does.
void Follow() {
  std::string named;
  bool want = watch->isEnabled || watch->screenReader;
  if (!watch->launcher) {
    named = NamedBus();
    want = !named.empty();
  }
  if (want == watch->joined) return;
  watch->joined = want;
  if (!want) {
    if (watch->bridge) watch->bridge->leave();
    return;
  }
  if (named.empty()) named = NamedBus();
  if (!named.empty()) Join(named.c_str());
  else CallLauncher(kA11yBus, "GetAddress", OnAddress, nullptr);
}

// Reads IsEnabled and ScreenReaderEnabled out of an a{sv}, leaving others alone.
void ReadStatus(sd_bus_message* m) {
  if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* name = nullptr;
    int value = 0;
    if (sd_bus_message_read(m, "s", &name) < 0) return;
    bool* into = std::strcmp(name, "IsEnabled") == 0 ? &watch->isEnabled
                 : std::strcmp(name, "ScreenReaderEnabled") == 0 ? &watch->screenReader : nullptr;
    if (into && sd_bus_message_read(m, "v", "b", &value) >= 0) *into = value != 0;
    else sd_bus_message_skip(m, "v");
    sd_bus_message_exit_container(m);
  }
  sd_bus_message_exit_container(m);
}

int OnStatus(sd_bus_message* reply, void*, sd_bus_error*) {
  if (!watch) return 0;
  watch->isEnabled = watch->screenReader = false;
  // An error: no launcher running, nothing on the session bus to say.
  watch->launcher = !sd_bus_message_is_method_error(reply, nullptr);
  if (watch->launcher) ReadStatus(reply);
  Follow();
  return 0;
}

int OnStatusChanged(sd_bus_message* m, void*, sd_bus_error*) {
  const char* iface = nullptr;
  if (!watch || sd_bus_message_read(m, "s", &iface) < 0 || std::strcmp(iface, kStatus) != 0) return 0;
  ReadStatus(m);
  Follow();
  return 0;
}

int OnLauncherOwner(sd_bus_message* m, void*, sd_bus_error*) {
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  if (!watch || sd_bus_message_read(m, "sss", &name, &before, &after) < 0) return 0;
  if (*after) {
    CallLauncher("org.freedesktop.DBus.Properties", "GetAll", OnStatus, kStatus);
  } else {
    watch->launcher = watch->isEnabled = watch->screenReader = false;
    Follow();
  }
  return 0;
}

void StopSession() {
  sd_bus_close(watch->session);
  watch->session = sd_bus_unref(watch->session);
}

int Prepare(pollfd* fds, int max, int* timeoutMs) {
  int n = 0;
  if (watch->session && n < max) {
    fds[n].fd = sd_bus_get_fd(watch->session);
    int events = sd_bus_get_events(watch->session);
    fds[n].events = static_cast<short>(events < 0 ? POLLIN : events);
    fds[n].revents = 0;
    if (*timeoutMs != 0) LowerTimeout(watch->session, timeoutMs);
    ++n;
  }
  if (Connected() && n < max) n += watch->bridge->prepare(&fds[n], max - n, timeoutMs);
  return n;
}

void Ready(const pollfd* fds, int count) {
  int own = watch->session ? 1 : 0;
  if (Connected() && count > own) watch->bridge->ready(fds + own, count - own);
  if (!watch->session) {
    // Joined without a session bus: once that bus is gone there is nothing to watch.
    if (!Connected()) base::SetWaitWatch(nullptr);
    return;
  }
  for (int i = 0; i < 64 && (i > 0 || Due(watch->session, count > 0 ? &fds[0] : nullptr)); ++i) {
    int r = sd_bus_process(watch->session, nullptr);
    if (r < 0) {
      // The session bus went away: so does everything that watched on it.
      base::SetWaitWatch(nullptr);
      if (watch->bridge) watch->bridge->leave();
      StopSession();
      return;
    }
    if (r == 0) break;
  }
}

const base::WaitWatch kWaitWatch = {Prepare, Ready};

bool StartAccess(bool globalCoordinates) {
  if (watch || !module_door::Services()) return false;
  sd_bus* session = nullptr;
  if (sd_bus_open_user(&session) < 0) session = nullptr;
  watch = new Watch;
  watch->session = session;
  watch->global = globalCoordinates;
  if (!session) {
    Follow();
    if (!Connected()) {
      delete watch;
      watch = nullptr;
      return false;
    }
  } else {
    sd_bus_match_signal_async(session, nullptr, kA11yBus, kA11yBusPath, "org.freedesktop.DBus.Properties",
                              "PropertiesChanged", OnStatusChanged, nullptr, nullptr);
    sd_bus_add_match_async(session, nullptr,
                           "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                           "member='NameOwnerChanged',arg0='org.a11y.Bus'",
                           OnLauncherOwner, nullptr, nullptr);
    CallLauncher("org.freedesktop.DBus.Properties", "GetAll", OnStatus, kStatus);
  }
  base::SetWaitWatch(&kWaitWatch);
  return true;
}

const ModuleDescription kDescription = {
    .version = kModuleDoorVersion,
    .servicesSize = sizeof(ModuleServices),
    .openScreen = nullptr,
    .startAccess = StartAccess,
    .accessBridge = nullptr,
};

}  // namespace

}  // namespace a11y

extern "C" const ModuleDescription* TavrinelModuleEntry(const ModuleServices* services) {
  module_door::AcceptServices(services);
  return &a11y::kDescription;
}
