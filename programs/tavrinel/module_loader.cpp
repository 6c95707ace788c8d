#include "programs/tavrinel/module_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string_view>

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

// In the build tree the modules lie beside the program (TAVRINEL_BUILD_DIR, resolved
// at configure time); installed, they lie at TAVRINEL_MODULE_DIR_FROM_BIN from the
// program's folder ("../lib/tavrinel").
std::string ModuleFolder(std::string folder) {
  if (folder == TAVRINEL_BUILD_DIR) return folder;
  std::string_view rel = TAVRINEL_MODULE_DIR_FROM_BIN;
  while (rel.substr(0, 3) == "../") {
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos) break;
    folder.resize(slash);  // "/usr/bin" to "/usr"; "/bin" to "", the root
    rel.remove_prefix(3);
  }
  return folder.append("/").append(rel);
}

}  // namespace

const ModuleDescription* LoadModule(const char* fileName, const char* what, std::string& error) {
  std::string folder = ProgramFolder();
  if (folder.empty()) {
    error = std::string("tavrinel: cannot find the program's own file to load ") + what + " beside it";
    return nullptr;
  }
  std::string path = ModuleFolder(folder) + "/" + fileName;
  // Bound at once, so that a module missing a library fails here, with its name.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    error = "tavrinel: cannot load " + std::string(what) + ": " + (why ? why : path.c_str());
    return nullptr;
  }
  std::string refusing = "tavrinel: refusing " + path + " (" + what + ")";
  auto entry = reinterpret_cast<ModuleEntry>(dlsym(module, TAVRINEL_MODULE_ENTRY));
  if (!entry) {
    error = refusing + ": it has no " TAVRINEL_MODULE_ENTRY;
    dlclose(module);
    return nullptr;
  }
  const ModuleServices& services = module_door::ProgramServices();
  const ModuleDescription* description = entry(&services);
  // Only the first two fields are read before the version is known to be ours.
  if (!description) {
    error = refusing + ": its " TAVRINEL_MODULE_ENTRY " says nothing of itself";
  } else if (description->version != services.version) {
    error = refusing + ": it is made for version " + std::to_string(description->version) +
            " of the module door, this tavrinel has version " + std::to_string(services.version);
  } else if (description->servicesSize > services.size) {
    error = refusing + ": it needs a table of services of " + std::to_string(description->servicesSize) +
            " bytes, this tavrinel gives " + std::to_string(services.size) + " (both version " +
            std::to_string(services.version) + ")";
  } else {
    return description;
  }
  dlclose(module);
  return nullptr;
}

}  // namespace tavrinel
