// The menu bar: its layout and its drawing.
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/scale.h"
#include "platform/user/frame.h"
#include "platform/user/menu.h"
#include "platform/user/menutrack.h"
#include "platform/user/metrics.h"

namespace user {

std::vector<gdi::Rect> MenuBarItemRects(const Window& w, const gdi::Rect& bar) {
  std::vector<gdi::Rect> rects;
  Menu* m = FindMenu(w.menu);
  if (!m) return rects;
  const int pad = MenuBarItemPadding();
  int x = bar.left;
  for (const MenuItem& item : m->items) {
    int width = gdi::TextWidth(item.text.c_str(), static_cast<int>(item.text.size())) + 2 * pad;
    if (item.flags & MF_SEPARATOR) width = pad;
    // The bar's bottom line belongs to no item.
    rects.push_back({x, bar.top, x + width, bar.bottom - gdi::LineWidth()});
    x += width;
  }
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
  if (selected >= 0 && selected < static_cast<int>(rects.size())) gdi::InvertRect(barDc, rects[selected]);
}

}  // namespace user
