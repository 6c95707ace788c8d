// The button class: push buttons, the default push button with its heavier border,
// and plain radio buttons, which only their dialog procedure marks.
//
// A button looks pressed while the left button that went down on it is held over it
// (it has the capture meanwhile), and tells its parent of a click when that button
// is released over it; Space does the same from the keyboard. The parent hears of it
// as WM_COMMAND with the button's id and lParam = MAKELONG(button, BN_CLICKED), or
// BN_DOUBLECLICKED for the second press of a double click.
#include "platform/access_door.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/scale.h"
#include "platform/user/dialog.h"
#include "platform/user/internal.h"

namespace user {

namespace {

// The bits of ClassSlots::Button::flags.
constexpr LONG kPressed = 1;    // drawn pressed
constexpr LONG kMouseDown = 2;  // the left button went down on it and is still held
constexpr LONG kSpaceDown = 4;  // Space went down while it had the focus

constexpr int kRadioSize = 12;  // the circle, at 96 dots per inch
constexpr int kRadioTextGap = 4;

// The circle of a radio button; the inner ring is added while it is pressed, the dot
// when it is checked. Drawn larger at higher scales by repeating their pixels.
constexpr const char* kRadioRing[kRadioSize] = {
    "....####....", "..##....##..", ".#........#.", ".#........#.", "#..........#", "#..........#",
    "#..........#", "#..........#", ".#........#.", ".#........#.", "..##....##..", "....####....",
};
constexpr const char* kRadioInnerRing[kRadioSize] = {
    "............", "....####....", "..##....##..", "..#......#..", ".#........#.", ".#........#.",
    ".#........#.", ".#........#.", "..#......#..", "..##....##..", "....####....", "............",
};
constexpr const char* kRadioDot[kRadioSize] = {
    "............", "............", "............", "....####....", "...######...", "...######...",
    "...######...", "...######...", "....####....", "............", "............", "............",
};

DWORD KindOf(const Window& w) { return w.style & 0x0F; }
bool IsRadio(const Window& w) { return KindOf(w) == BS_RADIOBUTTON; }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

void SetFlag(Window& w, LONG flag, bool on) {
  LONG before = w.slots.button.flags;
  if (on) w.slots.button.flags |= flag;
  else w.slots.button.flags &= ~flag;
  if (flag == kPressed && before != w.slots.button.flags) Redraw(w.hwnd);
}

void Notify(HWND hwnd, WORD code) {
  Window* w = Find(hwnd);
  if (w) SendMessage(w->parent, WM_COMMAND, w->id, MAKELONG(hwnd, code));
}

void DrawPattern(gdi::DeviceContext& dc, int x, int y, const char* const rows[kRadioSize]) {
  const int size = gdi::Scaled(kRadioSize);
  gdi::FillPattern(dc, x, y, rows, kRadioSize, kRadioSize, size, size, kControlFrame);
}

// The text, its character cells starting at (x, y); returns its width.
int DrawLabel(gdi::DeviceContext& dc, const Window& w, int x, int y) {
  return gdi::DrawTextLine(dc, x, y, w.title.c_str(), static_cast<int>(w.title.size()),
                           w.enabled ? kControlText : kDisabledText, kDialogBackground, false);
}

// The focus rectangle: a line's width around the text's cells, kept inside `inside`.
void DrawFocus(gdi::DeviceContext& dc, int x, int y, int width, const gdi::Rect& inside) {
  const int line = gdi::LineWidth();
  gdi::Rect r{x - line, y - line, x + width + line, y + gdi::SystemFontMetrics().height + line};
  gdi::DottedFrame(dc, r.intersect(inside));
}

void PaintPushButton(gdi::DeviceContext& dc, const Window& w, bool focused) {
  int width = w.client.width(), height = w.client.height();
  gdi::Rect all{0, 0, width, height};
  const int line = gdi::LineWidth();
  int border = (KindOf(w) == BS_DEFPUSHBUTTON ? 2 : 1) * line;
  gdi::FillSolid(dc, all, kDialogBackground);
  gdi::FrameSolid(dc, all, border, kControlFrame);
  // Rounded corners: the outermost corners, a line's width square, stay in the background colour.
  for (int x : {0, width - line})
    for (int y : {0, height - line}) gdi::FillSolid(dc, {x, y, x + line, y + line}, kDialogBackground);
  const gdi::Rect inside = all.inset(border, border);
  int textWidth = gdi::TextWidth(w.title.c_str(), static_cast<int>(w.title.size()));
  int x = (width - textWidth) / 2, y = (height - gdi::SystemFontMetrics().height) / 2;
  gdi::DeviceContext label = dc;
  label.clip.intersect(inside.offset(dc.originX, dc.originY));
  DrawLabel(label, w, x, y);
  if (w.slots.button.flags & kPressed) gdi::InvertRect(dc, inside);
  if (focused) DrawFocus(dc, x, y, textWidth, inside);
}

void PaintRadioButton(gdi::DeviceContext& dc, const Window& w, bool focused) {
  int width = w.client.width(), height = w.client.height();
  gdi::Rect all{0, 0, width, height};
  gdi::FillSolid(dc, all, kDialogBackground);
  int top = (height - gdi::Scaled(kRadioSize)) / 2;
  DrawPattern(dc, 0, top, kRadioRing);
  if (w.slots.button.flags & kPressed) DrawPattern(dc, 0, top, kRadioInnerRing);
  if (w.slots.button.checked) DrawPattern(dc, 0, top, kRadioDot);
  int x = gdi::Scaled(kRadioSize + kRadioTextGap), y = (height - gdi::SystemFontMetrics().height) / 2;
  int textWidth = DrawLabel(dc, w, x, y);
  if (focused) DrawFocus(dc, x, y, textWidth, all);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  Window* w = Find(hwnd);
  gdi::DeviceContext* dc = gdi::LookupContext(hdc);
  if (w && dc) {
    ClipToOwnPart(*dc, *w);
    bool focused = GetFocus() == hwnd;
    if (IsRadio(*w)) PaintRadioButton(*dc, *w, focused);
    else PaintPushButton(*dc, *w, focused);
  }
  EndPaint(hwnd, &ps);
}

bool Inside(const Window& w, LONG lParam) {
  int x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
  return x >= 0 && y >= 0 && x < w.client.width() && y < w.client.height();
}

LONG ButtonProc(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT draws every pixel
    case WM_GETDLGCODE: {
      LONG code = DLGC_BUTTON;
      if (IsRadio(*w)) code |= DLGC_RADIOBUTTON;
      else if (KindOf(*w) == BS_DEFPUSHBUTTON) code |= DLGC_DEFPUSHBUTTON;
      else code |= DLGC_UNDEFPUSHBUTTON;
      return code;
    }
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      if (!(w = Find(hwnd))) return 0;
      SetCapture(hwnd);
      SetFlag(*w, kMouseDown, true);
      SetFlag(*w, kPressed, true);
      return 0;
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      Notify(hwnd, BN_DOUBLECLICKED);
      return 0;
    case WM_MOUSEMOVE:
      if (w->slots.button.flags & kMouseDown) SetFlag(*w, kPressed, Inside(*w, lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (!(w->slots.button.flags & kMouseDown)) return 0;
      bool click = Inside(*w, lParam);
      SetFlag(*w, kMouseDown, false);
      SetFlag(*w, kPressed, false);
      if (CaptureWindow() == hwnd) ReleaseCapture();
      if (click) Notify(hwnd, BN_CLICKED);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && !(w->slots.button.flags & (kSpaceDown | kMouseDown))) {
        SetFlag(*w, kSpaceDown, true);
        SetFlag(*w, kPressed, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && (w->slots.button.flags & kSpaceDown)) {
        SetFlag(*w, kSpaceDown, false);
        SetFlag(*w, kPressed, false);
        Notify(hwnd, BN_CLICKED);
      }
      return 0;
    case WM_SETFOCUS:
      Redraw(hwnd);
      return 0;
    case WM_KILLFOCUS:
      // A press that loses the focus is no click.
      SetFlag(*w, kSpaceDown | kMouseDown, false);
      SetFlag(*w, kPressed, false);
      if (CaptureWindow() == hwnd) ReleaseCapture();
      Redraw(hwnd);
      return 0;
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case BM_GETCHECK:
      return w->slots.button.checked;
    case BM_SETCHECK:
      if (IsRadio(*w) && w->slots.button.checked != (wParam != 0)) {
        w->slots.button.checked = wParam != 0;
        access_door::Tell(access_door::Change::ButtonChecked, hwnd, w->slots.button.checked);
        Redraw(hwnd);
      }
      return 0;
    case BM_GETSTATE:
      return w->slots.button.checked | ((w->slots.button.flags & kPressed) ? 4 : 0) | (GetFocus() == hwnd ? 8 : 0);
    case BM_SETSTATE:
      SetFlag(*w, kPressed, wParam != 0);
      return 0;
    case BM_SETSTYLE:
      w->style = (w->style & ~0x0FL) | (wParam & 0x0F);
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterButtonClass() { RegisterSystemClass("button", CS_DBLCLKS, ButtonProc); }

}  // namespace user
