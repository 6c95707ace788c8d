// What the X11 screen makes of the server's events, where it decides something that
// needs no server to test.
#ifndef TAVRINEL_SCREEN_X11_EVENTS_H
#define TAVRINEL_SCREEN_X11_EVENTS_H

#include "platform/gdi/geometry.h"

namespace screen {

// An exposure of `area` that the picture sent by request `paintedSerial` over
// `paintedArea` has already drawn: the exposure came before that request was read.
bool ExposureIsPainted(unsigned long serial, unsigned long paintedSerial, const gdi::Rect& paintedArea,
                       const gdi::Rect& area);

// Whether a FocusOut (its mode and detail) means the keyboard went elsewhere, rather
// than a grab's coming and going or a move of the focus within our window.
bool FocusLeaves(int mode, int detail);

}  // namespace screen

#endif
