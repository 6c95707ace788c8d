// The Wayland screen, from its module (platform/screen/wayland/wayland_module.h).
#ifndef TAVRINEL_PROGRAMS_WAYLAND_LOADER_H
#define TAVRINEL_PROGRAMS_WAYLAND_LOADER_H

#include <memory>
#include <string>

#include "platform/screen/screen_backend.h"

namespace tavrinel {

// Loads tavrinel-wayland.so from where this program's build or installation put it
// (found from the program's own file, never from the working directory or a search path
// the environment sets) and opens the Wayland screen through it. Null, with `error` set
// to one line to show, when the module cannot be loaded or no compositor can be used.
std::unique_ptr<screen::ScreenBackend> OpenWaylandModule(std::string& display, std::string& error);

}  // namespace tavrinel

#endif
