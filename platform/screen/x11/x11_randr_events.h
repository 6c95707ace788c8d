// RandR's events on an Xlib connection whose extensions are spoken through xcb.
#ifndef TAVRINEL_SCREEN_X11_RANDR_EVENTS_H
#define TAVRINEL_SCREEN_X11_RANDR_EVENTS_H

#include <X11/Xlib.h>

namespace screen {

// Xlib drops an extension's events unless something has told it how to read them: this
// has it keep RandR's two (the screen changed; a CRTC, output or property changed),
// numbered from the extension's first event, as XEvents of those types.
void KeepRandrEvents(Display* dpy, int firstEvent);

// A screen change kept by KeepRandrEvents: the root's new size goes into Xlib's record
// of its screen, which DisplayWidth, DisplayHeight and their millimetres read.
void TakeScreenSize(Display* dpy, const XEvent& screenChange);

}  // namespace screen

#endif
