// The non-client and menu metrics: the one place that says how wide the frame is, how
// tall the caption and the menu bar are, and how menu items are spaced. Drawing, hit
// testing, choosing from menus and the headless runner's clicks all use these.
#ifndef TAVRINEL_USER_METRICS_H
#define TAVRINEL_USER_METRICS_H

#include <vector>

#include "platform/gdi/geometry.h"
#include "platform/winsys.h"

namespace user {

struct FrameMetrics {
  int border = 0;     // width of the sizing frame or dialog frame, each side
  int caption = 0;    // height of the caption bar, 0 without WS_CAPTION
  int menuBar = 0;    // height of the menu bar (all its lines), 0 without a menu
};

int CaptionHeight();      // the system font's height plus a little
int MenuBarHeight();      // one line of the menu bar
int SizingBorder();       // WS_THICKFRAME
int DialogBorder();       // WS_DLGFRAME
int ThinBorder();         // WS_BORDER / WS_CAPTION without a thick frame
// The smallest window that dragging the frame gives, whatever the window holds: the
// menu bar wraps at any width, and the client area may shrink to nothing.
int MinTrackWidth();
int MinTrackHeight();

// Menus. A bar item is its text with this much room left and right; a pop-up is a
// thin border round its items, each text item a line high, with a column at the left
// for the check mark and some room at the right.
int MenuBarItemPadding();
int PopupItemHeight();
int PopupSeparatorHeight();
int PopupCheckColumn();
int PopupRightPadding();

// The menu bar's layout, given the width of each item and of the bar: items side by
// side from the left, and one that would reach past the bar's right end starts the
// next line (on a line of its own when it is wider than the bar). Every line is
// MenuBarHeight() tall, and its bottom row belongs to no item: on the last line it is
// the bar's bottom line, between lines it is where an upper item's pop-up drops from.
struct MenuBarLayout {
  std::vector<gdi::Rect> items;  // relative to the bar's top-left corner, in the bar's order
  int lines = 1;                 // never fewer than one, even without items
};
MenuBarLayout LayOutMenuBar(const std::vector<int>& itemWidths, int barWidth);
// The width of a bar item: its text's with the padding, or a separator's gap.
int MenuBarItemWidth(const char* text, int length, bool separator);

// `menuBarLines` is 0 for a window without a menu bar.
FrameMetrics MetricsFor(DWORD style, int menuBarLines);
// The client rectangle of a window of this size, relative to its top-left corner.
gdi::Rect ClientRectFor(DWORD style, int menuBarLines, int width, int height);

}  // namespace user

#endif
