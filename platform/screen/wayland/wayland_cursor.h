// libwayland-cursor, loaded when the pointer first comes onto one of our surfaces
// rather than with the screen: the first picture needs no pointer shape, and a start
// that never meets the pointer maps none of it. Included only by wayland_*.cpp.
#ifndef TAVRINEL_SCREEN_WAYLAND_CURSOR_H
#define TAVRINEL_SCREEN_WAYLAND_CURSOR_H

#include <wayland-cursor.h>

namespace screen {

// The functions the seat calls, each of the library's own type. Either all are there
// or none (the library is missing or lacks one): then the pointer keeps the
// compositor's own shape.
struct CursorLibrary {
  decltype(&wl_cursor_theme_load) themeLoad = nullptr;
  decltype(&wl_cursor_theme_destroy) themeDestroy = nullptr;
  decltype(&wl_cursor_theme_get_cursor) themeGetCursor = nullptr;
  decltype(&wl_cursor_image_get_buffer) imageGetBuffer = nullptr;
  bool loaded() const { return themeLoad != nullptr; }
};

// The library, loaded on the first call (on the window system's one thread) and kept;
// every call whose theme exists may use it.
const CursorLibrary& WaylandCursor();

}  // namespace screen

#endif
