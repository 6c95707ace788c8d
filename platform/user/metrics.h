// The non-client and menu metrics: the one place that says how wide the frame is, how
// tall the caption and the menu bar are, and how menu items are spaced. Drawing, hit
// testing, choosing from menus and the headless runner's clicks all use these.
#ifndef TAVRINEL_USER_METRICS_H
#define TAVRINEL_USER_METRICS_H

#include "platform/gdi/geometry.h"
#include "platform/winsys.h"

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

// Menus. A bar item is its text with this much room left and right; a pop-up is a
// thin border round its items, each text item a line high, with a column at the left
// for the check mark and some room at the right.
int MenuBarItemPadding();
int PopupItemHeight();
int PopupSeparatorHeight();
int PopupCheckColumn();
int PopupRightPadding();

FrameMetrics MetricsFor(DWORD style, bool hasMenu);
// The client rectangle of a window of this size, relative to its top-left corner.
gdi::Rect ClientRectFor(DWORD style, bool hasMenu, int width, int height);

}  // namespace user

#endif
