// The Wayland screen as a module of its own (tavrinel-wayland.so), loaded by the program
// only when it is to show its windows on a compositor, so that on an X display it
// loads none of libwayland, libxkbcommon and libffi.
//
// The module holds the Wayland backend alone; the window system it serves is the
// program's own, whose functions the module calls the program exports to it
// (cmake/module_exports.cmake lists them at build time).
#ifndef TAVRINEL_SCREEN_WAYLAND_MODULE_H
#define TAVRINEL_SCREEN_WAYLAND_MODULE_H

#include <string>

#include "platform/screen/screen_backend.h"

// The module's one public symbol, looked up by this name: opens the Wayland screen as
// WaylandScreen::Open(nullptr, ...) does. On success `display` is where copies of the
// program meet; on failure the result is null and `error` a line to show. The caller
// owns the screen (deleting it closes the connection) and keeps the module loaded for
// as long as it runs.
#define TAVRINEL_WAYLAND_OPEN "TavrinelOpenWayland"
extern "C" {
using TavrinelOpenWaylandFn = screen::ScreenBackend* (*)(std::string* display, std::string* error);
// Defined in the module alone; the program finds it by name, never by linking.
screen::ScreenBackend* TavrinelOpenWayland(std::string* display, std::string* error);
}

#endif
