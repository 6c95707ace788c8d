// The static class: a text, left-aligned, centred or right-aligned and broken at
// blanks to fit its width, or (SS_ICON) the icon that its text names, which sizes the
// control to the icon.
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/user/dialog.h"
#include "platform/user/internal.h"

namespace user {

namespace {

DWORD KindOf(const Window& w) { return w.style & 0x0F; }

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  Window* w = Find(hwnd);
  gdi::DeviceContext* dc = gdi::LookupContext(hdc);
  if (w && dc) {
    ClipToOwnPart(*dc, *w);
    gdi::Rect all{0, 0, w->client.width(), w->client.height()};
    gdi::FillSolid(*dc, all, kDialogBackground);
    if (KindOf(*w) == SS_ICON) {
      if (const kernel::IconImage* icon = gdi::LookupIcon(w->slots.staticControl.icon))
        gdi::DrawIconImage(*dc, 0, 0, *icon);
    } else {
      WORD format = DT_WORDBREAK;
      if (KindOf(*w) == SS_CENTER) format |= DT_CENTER;
      else if (KindOf(*w) == SS_RIGHT) format |= DT_RIGHT;
      RECT r{0, 0, static_cast<SHORT>(all.right), static_cast<SHORT>(all.bottom)};
      SetTextColor(hdc, w->enabled ? kControlText : kDisabledText);
      SetBkColor(hdc, kDialogBackground);
      DrawText(hdc, w->title.c_str(), -1, &r, format);
    }
  }
  EndPaint(hwnd, &ps);
}

LONG StaticProc(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_CREATE:
      if (KindOf(*w) == SS_ICON) {
        HICON icon = LoadIcon(w->instance, w->title.c_str());
        w->slots.staticControl.icon = icon;
        if (const kernel::IconImage* image = gdi::LookupIcon(icon))
          SetWindowRect(hwnd, {w->rect.left, w->rect.top, w->rect.left + image->width, w->rect.top + image->height});
      }
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT draws every pixel
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterStaticClass() { RegisterSystemClass("static", 0, StaticProc); }

}  // namespace user
