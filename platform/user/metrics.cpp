#include "platform/user/metrics.h"

#include <algorithm>

#include "platform/gdi/draw.h"
#include "platform/gdi/scale.h"

namespace user {

// Every length here is drawn for 96 dots per inch and scaled; those that hold text
// follow the system font, which is scaled already.
int CaptionHeight() { return gdi::SystemFontMetrics().height + gdi::Scaled(4); }
int MenuBarHeight() { return gdi::SystemFontMetrics().height + gdi::Scaled(4); }
int SizingBorder() { return gdi::Scaled(4); }
int DialogBorder() { return gdi::Scaled(4); }
int ThinBorder() { return gdi::LineWidth(); }
// Wide enough for the system-menu box and a few characters of the title, tall enough
// for the caption and one line of menu bar.
int MinTrackWidth() { return 4 * CaptionHeight() + 2 * SizingBorder() + gdi::Scaled(60); }
int MinTrackHeight() { return CaptionHeight() + MenuBarHeight() + 2 * SizingBorder() + gdi::Scaled(2); }

int MenuBarItemPadding() { return gdi::Scaled(8); }
int PopupItemHeight() { return gdi::SystemFontMetrics().height + gdi::Scaled(2); }
int PopupSeparatorHeight() { return gdi::Scaled(7); }
int PopupCheckColumn() { return gdi::Scaled(16); }
int PopupRightPadding() { return gdi::Scaled(16); }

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
