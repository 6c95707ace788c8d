// The pointer's arrow over our windows.
#ifndef TAVRINEL_SCREEN_X11_CURSOR_H
#define TAVRINEL_SCREEN_X11_CURSOR_H

#include <X11/Xlib.h>

namespace screen {

// The desktop's cursor theme's arrow where there is one, else the X server's own from
// its cursor font. Reads the theme from disk: made when it is first needed.
Cursor LoadArrowCursor(Display* dpy);

}  // namespace screen

#endif
