#include "platform/user/metrics.h"

#include <algorithm>

#include "platform/gdi/draw.h"

namespace user {

int CaptionHeight() { return gdi::SystemFontMetrics().height + 4; }
int MenuBarHeight() { return gdi::SystemFontMetrics().height + 4; }
int SizingBorder() { return 4; }
int DialogBorder() { return 4; }
int ThinBorder() { return 1; }
// Wide enough for the system-menu box and a few characters of the title, tall enough
// for the caption and one line of menu bar.
int MinTrackWidth() { return 4 * CaptionHeight() + 2 * SizingBorder() + 60; }
int MinTrackHeight() { return CaptionHeight() + MenuBarHeight() + 2 * SizingBorder() + 2; }

int MenuBarItemPadding() { return 8; }
int PopupItemHeight() { return gdi::SystemFontMetrics().height + 2; }
int PopupSeparatorHeight() { return 7; }
int PopupCheckColumn() { return 16; }
int PopupRightPadding() { return 16; }

FrameMetrics MetricsFor(DWORD style, bool hasMenu) {
  FrameMetrics m;
  if (style & WS_THICKFRAME) m.border = SizingBorder();
  else if ((style & WS_CAPTION) == WS_DLGFRAME) m.border = DialogBorder();
  else if (style & WS_BORDER) m.border = ThinBorder();
  if ((style & WS_CAPTION) == WS_CAPTION) m.caption = CaptionHeight();
  if (hasMenu && !(style & WS_CHILD)) m.menuBar = MenuBarHeight();
  return m;
}

gdi::Rect ClientRectFor(DWORD style, bool hasMenu, int width, int height) {
  FrameMetrics m = MetricsFor(style, hasMenu);
  gdi::Rect c{m.border, m.border + m.caption + m.menuBar, width - m.border, height - m.border};
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  return c;
}

}  // namespace user
