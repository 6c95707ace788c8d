// The examine door's frame and menu measures (platform/examine.h): what metrics.h
// and frame.h say, in a file of their own so that a test that only measures links
// none of the windows.
#include "platform/examine.h"
#include "platform/user/frame.h"
#include "platform/user/metrics.h"

namespace examine {

FrameMetrics Metrics() {
  FrameMetrics m;
  m.sizingBorder = user::SizingBorder();
  m.captionHeight = user::CaptionHeight();
  m.menuBarHeight = user::MenuBarHeight();
  m.menuBarItemPadding = user::MenuBarItemPadding();
  m.popupItemHeight = user::PopupItemHeight();
  m.popupCheckColumn = user::PopupCheckColumn();
  return m;
}

gdi::Rect ClientRectFor(DWORD style, bool hasMenu, int width, int height) {
  return user::ClientRectFor(style, hasMenu ? 1 : 0, width, height);
}

COLORREF CaptionColor(bool active) { return active ? user::kActiveCaption : user::kInactiveCaption; }

}  // namespace examine
