// The density the desktop asks for on this display (x11_dpi.cpp), for what the X11
// screen sizes by it besides the window system: the pointer.
#ifndef TAVRINEL_SCREEN_X11_DPI_H
#define TAVRINEL_SCREEN_X11_DPI_H

#include <optional>
#include <string>

#include <X11/Xlib.h>

namespace screen {

// The Xft.dpi resource as the desktop set it; empty where it did not.
std::string XftDpi(Display* dpy);

// TAVRINEL_DPI, else Xft.dpi (dpi_setting.h); none where neither is set.
std::optional<int> ChosenDpi(Display* dpy);

}  // namespace screen

#endif
