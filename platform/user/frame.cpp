// The non-client area: its layout, its drawing and its hit testing.
#include "platform/user/frame.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/scale.h"
#include "platform/user/internal.h"
#include "platform/user/menu.h"
#include "platform/user/menutrack.h"
#include "platform/user/metrics.h"

namespace user {

bool FrameIsActive(const Window& w) { return w.frameActive; }
// Only notes the state; the frame looks different once PaintFrame runs again.
void SetFrameActive(Window& w, bool active) { w.frameActive = active; }

// Rectangles are relative to the window's top left corner, as w.client is. A part the window lacks
// stays empty, which is how PaintFrame and HitTestFrame tell. With width 200, border 4, caption 20
// and menu bar 18, the caption is {4, 4, 196, 24}, the system box {4, 4, 24, 24} and the menu bar
// {4, 24, 196, 42}.
FrameLayout LayoutFrame(const Window& w) {
  FrameLayout l;
  FrameMetrics m = MetricsFor(w.style, w.menuBarLines);
  l.border = m.border;
  int width = w.rect.width();
  if (m.caption) {
    l.caption = {m.border, m.border, width - m.border, m.border + m.caption};
    // The system-menu box is square, as wide as the caption is tall.
    if (w.style & WS_SYSMENU)
      l.systemBox = {l.caption.left, l.caption.top, l.caption.left + m.caption, l.caption.bottom};
  }
  if (m.menuBar) l.menuBar = {m.border, m.border + m.caption, width - m.border, m.border + m.caption + m.menuBar};
  return l;
}

// Paints from the back forward: the border's fill covers the whole window rectangle, so the
// caption, system box and menu bar have to come after it.
void PaintFrame(Window& w) {
  HDC hdc = GetWindowContext(w.hwnd);
  gdi::DeviceContext* dc = gdi::LookupContext(hdc);
  if (!dc) return;
  FrameLayout l = LayoutFrame(w);
  gdi::Rect all{0, 0, w.rect.width(), w.rect.height()};
  const int line = gdi::LineWidth();
  // Only the non-client part: the client area belongs to the window procedure.
  int ox = 0, oy = 0;
  ClientOrigin(w, ox, oy);
  // The clip is kept in the coordinates that ClientOrigin reports, not in the window's own, so the
  // client rectangle is built at 0, 0 and moved there.
  dc->clip.subtract(gdi::Rect{0, 0, w.client.width(), w.client.height()}.offset(ox, oy));

  if (l.border > 0) {
    // A sizing border wins over the other styles. WS_CAPTION is WS_BORDER and WS_DLGFRAME
    // together, so the dialog frame below is for WS_DLGFRAME without WS_BORDER; other bordered
    // windows get the plain black border.
    if (w.style & WS_THICKFRAME) {
      gdi::FillSolid(*dc, all, kFrameColor);
      gdi::FrameSolid(*dc, all, line, kWindowFrame);
      // The inner line takes up the last of the border's width: with a border of 4 and a line of 1
      // the inset is 3.
      gdi::FrameSolid(*dc, all.inset(l.border - line, l.border - line), line, kWindowFrame);
    } else if ((w.style & WS_CAPTION) == WS_DLGFRAME) {
      // A dialog frame: a black line, a band of the caption colour, a black line.
      gdi::FillSolid(*dc, all, FrameIsActive(w) ? kActiveCaption : kFrameColor);
      gdi::FrameSolid(*dc, all, line, kWindowFrame);
      gdi::FrameSolid(*dc, all.inset(l.border - line, l.border - line), line, kWindowFrame);
    } else {
      gdi::FrameSolid(*dc, all, l.border, kWindowFrame);
    }
  }
  if (!l.caption.empty()) {
    bool active = FrameIsActive(w);
    gdi::FillSolid(*dc, l.caption, active ? kActiveCaption : kInactiveCaption);
    // This line lies inside the caption's height, which is why the box and the title below leave
    // `line` out of theirs.
    gdi::FillSolid(*dc, {l.caption.left, l.caption.bottom - line, l.caption.right, l.caption.bottom}, kWindowFrame);
    int left = l.caption.left;
    if (!l.systemBox.empty()) {
      // The system-menu box: a grey box holding a white bar.
      gdi::Rect box = l.systemBox;
      box.bottom -= line;
      gdi::FillSolid(*dc, box, kFrameColor);
      gdi::FillSolid(*dc, {box.right - line, box.top, box.right, box.bottom}, kWindowFrame);
      int h = box.height();
      // The right edge also gives up the box's dividing line, which keeps the bar centred. For a
      // box {4, 4, 24, 23} with a line of 1 and no scaling, the bar is {8, 11, 19, 14}, 4 from
      // either side.
      gdi::Rect bar{box.left + h / 4, box.top + h / 2 - gdi::Scaled(2), box.right - h / 4 - line,
                    box.top + h / 2 + gdi::Scaled(1)};
      gdi::FillSolid(*dc, bar, 0xFFFFFF);
      gdi::FrameSolid(*dc, bar, line, kWindowFrame);
      // Inverted while the system menu is open or selected from the keyboard.
      if (SelectedBarItem(w.hwnd) == kSystemBox)
        gdi::InvertRect(*dc, {box.left, box.top, box.right - line, box.bottom});
      left = l.systemBox.right;
    }
    const gdi::FontMetrics& fm = gdi::SystemFontMetrics();
    int textWidth = gdi::TextWidth(w.title.c_str(), static_cast<int>(w.title.size()));
    int span = l.caption.right - left;
    // The title is centred in what the system box leaves, not in the whole caption. A title wider
    // than that makes the difference negative and starts left of `left`.
    int x = left + (span - textWidth) / 2;
    int y = l.caption.top + (l.caption.height() - line - fm.height) / 2;
    // Works on a copy because the menu bar is still to be painted through hdc, whose clip must not
    // be narrowed to the title.
    gdi::DeviceContext captionDc = *dc;
    captionDc.clip.intersect(gdi::Rect{left, l.caption.top, l.caption.right, l.caption.bottom - line});
    gdi::DrawTextLine(captionDc, x, y, w.title.c_str(), static_cast<int>(w.title.size()),
                      active ? kActiveCaptionText : kInactiveCaptionText,
                      active ? kActiveCaption : kInactiveCaption, false);
  }
  if (!l.menuBar.empty()) PaintMenuBar(w, hdc, l.menuBar);
  // Nothing returns between the lookup and here; an early exit added above would have to delete
  // the context too.
  gdi::DeleteContext(hdc);
}

// Takes a screen point and turns it into window coordinates, in which both w.client and the layout
// are given.
int HitTestFrame(const Window& w, int sx, int sy) {
  gdi::Rect wr = WindowRectOnScreen(w);
  if (!wr.contains(sx, sy)) return HTNOWHERE;
  int x = sx - wr.left, y = sy - wr.top;
  if (w.client.contains(x, y)) return HTCLIENT;
  FrameLayout l = LayoutFrame(w);
  // The box lies within the caption, so it has to be asked first or it would always answer
  // HTCAPTION.
  if (!l.systemBox.empty() && l.systemBox.contains(x, y)) return HTSYSMENU;
  if (!l.caption.empty() && l.caption.contains(x, y)) return HTCAPTION;
  if (!l.menuBar.empty() && l.menuBar.contains(x, y)) return HTMENU;
  if (w.style & WS_THICKFRAME) {
    int width = w.rect.width(), height = w.rect.height();
    // Corners reach along the edges as far as a caption is tall.
    int corner = CaptionHeight();
    bool left = x < l.border, right = x >= width - l.border;
    bool top = y < l.border, bottom = y >= height - l.border;
    bool nearLeft = x < corner, nearRight = x >= width - corner;
    bool nearTop = y < corner, nearBottom = y >= height - corner;
    // Corners go before edges, since a corner point is also on an edge. With a border of 4 and a
    // caption of 20, the point (2, 15) is HTTOPLEFT, while (2, 50) in a tall window is HTLEFT.
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  // Whatever is left over, such as the border of a window that cannot be sized.
  return HTBORDER;
}

}  // namespace user
