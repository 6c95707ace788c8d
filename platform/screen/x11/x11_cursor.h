// The pointer's shapes over our windows, from the desktop's cursor theme.
#ifndef TAVRINEL_SCREEN_X11_CURSOR_H
#define TAVRINEL_SCREEN_X11_CURSOR_H

#include <X11/Xlib.h>

namespace screen {

// The desktop's cursor theme's picture under the first of `names` that it has, else
// the X server's own `fontGlyph` from its cursor font. Reads the theme from disk: made
// when it is first needed.
Cursor LoadThemedCursor(Display* dpy, const char* const* names, int count, unsigned fontGlyph);

}  // namespace screen

#endif
