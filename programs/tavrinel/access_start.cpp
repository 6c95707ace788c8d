#include "programs/tavrinel/access_start.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/access_door.h"
#include "programs/tavrinel/module_loader.h"

namespace tavrinel {

namespace {

bool global = true;

// Where the session bus is, as its clients find it: DBUS_SESSION_BUS_ADDRESS, else the
// socket "bus" in XDG_RUNTIME_DIR.
bool SessionBusNamed() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st;
  return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void Start() {
  // Without a session bus, an accessibility bus named is the one sign that a reader may
  // listen (platform/access/access_watch.cpp); without either, nothing is loaded.
  if (!SessionBusNamed() && access_door::NamedBus(access_door::Queries()).empty()) return;
  std::string error;
  const ModuleDescription* module = LoadModule("tavrinel-access.so", "the accessibility bridge", error);
  if (!module) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return;
  }
  if (module->startAccess) module->startAccess(global);
}

}  // namespace

void StartAccessAfterFirstFrame(bool globalCoordinates) {
  global = globalCoordinates;
  access_door::firstFrameHook = Start;
}

}  // namespace tavrinel
