// The non-client metrics: the one place that says how wide the frame is and how tall
// the caption and the menu bar are. Drawing, hit testing and the headless runner's
// clicks all use these.
#ifndef TAVRINEL_USER_METRICS_H
#define TAVRINEL_USER_METRICS_H

#include "gdi/geometry.h"
#include "winsys.h"

namespace user {

struct FrameMetrics {
  int border = 0;     // width of the sizing frame or dialog frame, each side
  int caption = 0;    // height of the caption bar, 0 without WS_CAPTION
  int menuBar = 0;    // height of the menu bar, 0 without a menu
};

int CaptionHeight();      // the system font's height plus a little
int MenuBarHeight();      // one line of menu items
int SizingBorder();       // WS_THICKFRAME
int DialogBorder();       // WS_DLGFRAME
int ThinBorder();         // WS_BORDER / WS_CAPTION without a thick frame
int MinTrackWidth();      // smallest size that dragging the frame may give
int MinTrackHeight();

FrameMetrics MetricsFor(DWORD style, bool hasMenu);
// The client rectangle of a window of this size, relative to its top-left corner.
gdi::Rect ClientRectFor(DWORD style, bool hasMenu, int width, int height);

}  // namespace user

#endif
