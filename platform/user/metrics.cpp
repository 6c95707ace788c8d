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
// for the caption and one line of menu bar. One rule for every window, told to the
// host's window manager too, so that its sizing and ours stop at the same place.
int MinTrackWidth() { return 4 * CaptionHeight() + 2 * SizingBorder() + gdi::Scaled(60); }
int MinTrackHeight() { return CaptionHeight() + MenuBarHeight() + 2 * SizingBorder() + gdi::Scaled(2); }

int MenuBarItemPadding() { return gdi::Scaled(8); }
int PopupItemHeight() { return gdi::SystemFontMetrics().height + gdi::Scaled(2); }
int PopupSeparatorHeight() { return gdi::Scaled(7); }
int PopupCheckColumn() { return gdi::Scaled(16); }
int PopupRightPadding() { return gdi::Scaled(16); }

int MenuBarItemWidth(const char* text, int length, bool separator) {
  if (separator) return MenuBarItemPadding();
  return gdi::TextWidth(text, length) + 2 * MenuBarItemPadding();
}

MenuBarLayout LayOutMenuBar(const std::vector<int>& itemWidths, int barWidth) {
  MenuBarLayout l;
  const int height = MenuBarHeight();
  const int itemHeight = height - gdi::LineWidth();
  int x = 0, line = 0;
  for (int width : itemWidths) {
    if (x > 0 && x + width > barWidth) {
      x = 0;
      ++line;
    }
    l.items.push_back({x, line * height, x + width, line * height + itemHeight});
    x += width;
  }
  l.lines = line + 1;
  return l;
}

FrameMetrics MetricsFor(DWORD style, int menuBarLines) {
  FrameMetrics m;
  if (style & WS_THICKFRAME) m.border = SizingBorder();
  else if ((style & WS_CAPTION) == WS_DLGFRAME) m.border = DialogBorder();
  else if (style & WS_BORDER) m.border = ThinBorder();
  if ((style & WS_CAPTION) == WS_CAPTION) m.caption = CaptionHeight();
  if (menuBarLines > 0 && !(style & WS_CHILD)) m.menuBar = menuBarLines * MenuBarHeight();
  return m;
}

gdi::Rect ClientRectFor(DWORD style, int menuBarLines, int width, int height) {
  FrameMetrics m = MetricsFor(style, menuBarLines);
  gdi::Rect c{m.border, m.border + m.caption + m.menuBar, width - m.border, height - m.border};
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  return c;
}

}  // namespace user
