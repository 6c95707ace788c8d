#include "platform/screen/wayland/wayland_cursor.h"

#include <dlfcn.h>

#include "platform/base/library_call.h"

namespace screen {

namespace {

CursorLibrary Load() {
  CursorLibrary c;
  // Its own libwayland-client is the one the screen already has.
  void* so = dlopen("libwayland-cursor.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!so) return c;
  bool all = base::TakeCall(so, "wl_cursor_theme_destroy", c.themeDestroy) &&
             base::TakeCall(so, "wl_cursor_theme_get_cursor", c.themeGetCursor) &&
             base::TakeCall(so, "wl_cursor_image_get_buffer", c.imageGetBuffer) &&
             base::TakeCall(so, "wl_cursor_theme_load", c.themeLoad);  // last: it says whether all are there
  if (!all) c = CursorLibrary{};
  return c;
}

}  // namespace

const CursorLibrary& WaylandCursor() { return base::LoadedOnce<CursorLibrary, Load>(); }

}  // namespace screen
