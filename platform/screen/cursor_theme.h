// The desktop's pointer: the cursor theme and size it asks for, for the screens that
// draw their pointer from a theme themselves (the shapes' names: pointer_shapes.h).
#ifndef TAVRINEL_SCREEN_CURSOR_THEME_H
#define TAVRINEL_SCREEN_CURSOR_THEME_H

#include <string>

namespace screen {

struct CursorTheme {
  std::string name;  // empty: the default theme
  int size = 24;     // in pixels at density 1
};

// XCURSOR_THEME and XCURSOR_SIZE, as the desktop sets them for its programs.
CursorTheme DesktopCursorTheme();

// The pointer's size in pixels at a density the desktop or the user chose, where
// nothing names a size of its own: sixteen points tall, the cursor library's rule.
int CursorSizeAtDpi(int dpi);

}  // namespace screen

#endif
