/*
 * Reads the theme and size from the environment, keeping the defaults for whatever is unset or
 * unusable.
 */
#include "platform/screen/cursor_theme.h"

#include <cstdlib>

namespace screen {

CursorTheme DesktopCursorTheme() {
  CursorTheme t;
  if (const char* name = std::getenv("XCURSOR_THEME")) t.name = name;
  if (const char* size = std::getenv("XCURSOR_SIZE")) {
    char* end = nullptr;
    long v = std::strtol(size, &end, 10);
    if (end != size && *end == '\0' && v > 0 && v <= 256) t.size = static_cast<int>(v);
  }
  return t;
}

// Integer division rounds down: 96 gives 1536 / 72 = 21.
int CursorSizeAtDpi(int dpi) { return dpi * 16 / 72; }

}  // namespace screen
