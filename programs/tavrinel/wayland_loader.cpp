#include "programs/tavrinel/wayland_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "platform/screen/wayland/wayland_module.h"

namespace tavrinel {

namespace {

// The folder of the running program's file, symbolic links resolved; empty when unknown.
std::string ProgramFolder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string_view p(path, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(p.substr(0, slash));
}

// In the build tree the module lies beside the program (TAVRINEL_BUILD_DIR, resolved
// at configure time); installed, it lies at TAVRINEL_MODULE_DIR_FROM_BIN from the
// program's folder ("../lib/tavrinel").
std::string ModulePath(std::string folder) {
  if (folder != TAVRINEL_BUILD_DIR) {
    std::string_view rel = TAVRINEL_MODULE_DIR_FROM_BIN;
    while (rel.substr(0, 3) == "../") {
      size_t slash = folder.rfind('/');
      if (slash == std::string::npos) break;
      folder.resize(slash);  // "/usr/bin" to "/usr"; "/bin" to "", the root
      rel.remove_prefix(3);
    }
    folder.append("/").append(rel);
  }
  return folder + "/tavrinel-wayland.so";
}

}  // namespace

std::unique_ptr<screen::ScreenBackend> OpenWaylandModule(std::string& display, std::string& error) {
  std::string folder = ProgramFolder();
  if (folder.empty()) {
    error = "tavrinel: cannot find the program's own file to load the Wayland screen beside it";
    return nullptr;
  }
  std::string path = ModulePath(folder);
  // Bound at once, so a module that does not fit this program fails here with the name
  // of what it misses rather than later. Never unloaded.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    error = "tavrinel: cannot load the Wayland screen: " + std::string(why ? why : path.c_str());
    return nullptr;
  }
  auto open = reinterpret_cast<TavrinelOpenWaylandFn>(dlsym(module, TAVRINEL_WAYLAND_OPEN));
  if (!open) {
    error = "tavrinel: " + path + " has no " TAVRINEL_WAYLAND_OPEN;
    return nullptr;
  }
  return std::unique_ptr<screen::ScreenBackend>(open(&display, &error));
}

}  // namespace tavrinel
