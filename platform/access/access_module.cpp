// tavrinel-access.so: the accessibility bridge as a module of its own (platform/module_door.h),
// loaded by the program once its first frame is shown, and only where there is a session
// bus. It keeps one watch there, of org.a11y.Status, read without starting the
// accessibility bus: while IsEnabled or ScreenReaderEnabled says an assistive technology
// listens, it joins the accessibility bus (access_bridge.h); when neither does any more,
// it leaves, and sends nothing.
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/access/access_bridge.h"
#include "platform/base/wait_watch.h"
#include "platform/module_door.h"

namespace a11y {

namespace {

constexpr const char* kA11yBus = "org.a11y.Bus";
constexpr const char* kA11yBusPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";
constexpr uint64_t kCallTimeoutUsec = 5'000'000;

struct Watch {
  sd_bus* session = nullptr;
  bool global = true;
  bool isEnabled = false, screenReader = false;
  bool joined = false;  // wanted on the accessibility bus (it may yet be on its way)
  std::unique_ptr<Bridge> bridge;
};

Watch* watch = nullptr;

const access_door::AccessQueries& Queries() { return *module_door::Services()->access; }

void Join(const char* address) {
  auto bridge = std::make_unique<Bridge>(Queries(), watch->global);
  if (bridge->join(address)) watch->bridge = std::move(bridge);
}

int OnAddress(sd_bus_message* reply, void*, sd_bus_error*) {
  const char* address = nullptr;
  if (!watch || !watch->joined || watch->bridge) return 0;
  if (!sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "s", &address) >= 0 && *address)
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
  bool want = watch->isEnabled || watch->screenReader;
  if (want == watch->joined) return;
  watch->joined = want;
  if (!want) {
    watch->bridge.reset();
    return;
  }
  const char* address = std::getenv("AT_SPI_BUS_ADDRESS");
  if (address && *address) Join(address);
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
  if (sd_bus_message_is_method_error(reply, nullptr)) {
    // No launcher running: nobody listens.
    watch->isEnabled = watch->screenReader = false;
  } else {
    ReadStatus(reply);
  }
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
    watch->isEnabled = watch->screenReader = false;
    Follow();
  }
  return 0;
}

void Stop() {
  base::SetWaitWatch(nullptr);
  watch->bridge.reset();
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
  if (watch->bridge && n < max) n += watch->bridge->prepare(&fds[n], max - n, timeoutMs);
  return n;
}

void Ready(const pollfd* fds, int count) {
  if (watch->bridge && count > 1) {
    watch->bridge->ready(fds + 1, count - 1);
    if (!watch->bridge->connected()) watch->bridge.reset();
  }
  if (!watch->session) return;
  for (int i = 0; i < 64; ++i) {
    int r = sd_bus_process(watch->session, nullptr);
    if (r < 0) {
      // The session bus went away: so does everything that watched on it.
      Stop();
      return;
    }
    if (r == 0) break;
  }
}

const base::WaitWatch kWaitWatch = {Prepare, Ready};

bool StartAccess(bool globalCoordinates) {
  if (watch || !module_door::Services()) return false;
  sd_bus* session = nullptr;
  if (sd_bus_open_user(&session) < 0) return false;
  watch = new Watch;
  watch->session = session;
  watch->global = globalCoordinates;
  sd_bus_match_signal_async(session, nullptr, kA11yBus, kA11yBusPath, "org.freedesktop.DBus.Properties",
                            "PropertiesChanged", OnStatusChanged, nullptr, nullptr);
  sd_bus_add_match_async(session, nullptr,
                         "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                         "member='NameOwnerChanged',arg0='org.a11y.Bus'",
                         OnLauncherOwner, nullptr, nullptr);
  CallLauncher("org.freedesktop.DBus.Properties", "GetAll", OnStatus, kStatus);
  base::SetWaitWatch(&kWaitWatch);
  return true;
}

const ModuleDescription kDescription = {
    .version = kModuleDoorVersion,
    .servicesSize = sizeof(ModuleServices),
    .openScreen = nullptr,
    .startAccess = StartAccess,
};

}  // namespace

Bridge* ListeningBridge() { return watch && watch->bridge && watch->bridge->connected() ? watch->bridge.get() : nullptr; }

}  // namespace a11y

extern "C" const ModuleDescription* TavrinelModuleEntry(const ModuleServices* services) {
  module_door::AcceptServices(services);
  return &a11y::kDescription;
}
