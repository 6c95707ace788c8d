// The menu bar: its layout and its drawing.
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/scale.h"
#include "platform/user/frame.h"
#include "platform/user/menu.h"
#include "platform/user/menutrack.h"
#include "platform/user/metrics.h"

namespace user {

namespace {

// One layout routine, LayOutMenuBar, gives both the line count used for sizing and the item
// rectangles used for painting and menu tracking, so they wrap alike at equal bar widths.
// Separators get a width too, which keeps rectangle i matched to menu item i. Painting fills the
// bar, draws the texts, then inverts the selected item.
std::vector<int> ItemWidths(const Window& w) {
  std::vector<int> widths;
  if (Menu* m = FindMenu(w.menu))
    for (const MenuItem& item : m->items)
      widths.push_back(MenuBarItemWidth(item.text.c_str(), static_cast<int>(item.text.size()),
                                        (item.flags & MF_SEPARATOR) != 0));
  return widths;
}

}  // namespace

int MenuBarLinesAt(const Window& w, int windowWidth) {
  if (!w.menu || (w.style & WS_CHILD)) return 0;
  // The border depends on the style alone, so 0 lines will do while the count is still unknown.
  // With a border of 4, a 200-wide window leaves 192: two 100-wide items take two lines.
  int border = MetricsFor(w.style, 0).border;
  return LayOutMenuBar(ItemWidths(w), windowWidth - 2 * border).lines;
}

std::vector<gdi::Rect> MenuBarItemRects(const Window& w, const gdi::Rect& bar) {
  std::vector<gdi::Rect> rects = LayOutMenuBar(ItemWidths(w), bar.width()).items;
  for (gdi::Rect& r : rects) r = r.offset(bar.left, bar.top);
  return rects;
}

void PaintMenuBar(Window& w, HDC windowContext, const gdi::Rect& bar) {
  gdi::DeviceContext* dc = gdi::LookupContext(windowContext);
  Menu* m = FindMenu(w.menu);
  if (!dc || !m) return;
  const int line = gdi::LineWidth();
  gdi::FillSolid(*dc, bar, kMenuColor);
  gdi::FillSolid(*dc, {bar.left, bar.bottom - line, bar.right, bar.bottom}, kWindowFrame);
  std::vector<gdi::Rect> rects = MenuBarItemRects(w, bar);
  const gdi::FontMetrics& fm = gdi::SystemFontMetrics();
  gdi::DeviceContext barDc = *dc;
  // An item can be wider than the bar, so text and inversion are clipped to keep off the frame and
  // the bottom line.
  barDc.clip.intersect(gdi::Rect{bar.left, bar.top, bar.right, bar.bottom - line});
  for (size_t i = 0; i < m->items.size() && i < rects.size(); ++i) {
    const MenuItem& item = m->items[i];
    if (item.flags & MF_SEPARATOR) continue;
    bool gray = (item.flags & MF_GRAYED) != 0;
    int y = rects[i].top + (rects[i].height() - fm.height) / 2;
    gdi::DrawTextLine(barDc, rects[i].left + MenuBarItemPadding(), y, item.text.c_str(),
                      static_cast<int>(item.text.size()), gray ? kGrayText : kMenuText, kMenuColor, false);
  }
  // The item an open menu has selected is shown inverted.
  int selected = SelectedBarItem(w.hwnd);
  // Both kNoItem and kSystemBox are negative, so neither inverts a bar item.
  if (selected >= 0 && selected < static_cast<int>(rects.size())) gdi::InvertRect(barDc, rects[selected]);
}

}  // namespace user
