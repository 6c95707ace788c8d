// DefWindowProc: what a window does with the messages its procedure leaves alone.
#include "platform/gdi/dc.h"
#include "platform/user/frame.h"
#include "platform/user/internal.h"
#include "platform/user/menu.h"
#include "platform/user/menutrack.h"
#include "platform/user/window.h"

using namespace user;

// Answers the messages in one switch; a window that no longer exists, or a message not listed,
// gives 0. The hit code that WM_NCHITTEST returns comes back in wParam of the non-client button
// messages, where it selects moving, sizing or menu tracking. Closing runs through a chain: Alt+F4
// or a double click on the system menu box gives WM_SYSCOMMAND with SC_CLOSE, which sends
// WM_CLOSE, which destroys the window. A window procedure can step in at each link, for instance
// by handling WM_CLOSE itself to keep the window open.
LONG DefWindowProc(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_NCHITTEST:
      // Screen coordinates are signed: left of the origin, a low word of 0xFFF6 means -10, not
      // 65526.
      return HitTestFrame(*w, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
    case WM_SETCURSOR: {
      // A child's parent may choose first; then the shape follows where the pointer is.
      if (w->parent && !IsTopLevel(*w) && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      switch (static_cast<SHORT>(LOWORD(lParam))) {
        case HTCLIENT:
          if (!w->windowClass || !w->windowClass->cursor) return FALSE;
          SetCursor(w->windowClass->cursor);
          return TRUE;
        case HTLEFT:
        case HTRIGHT:
          SetCursor(LoadCursor(0, IDC_SIZEWE));
          return TRUE;
        case HTTOP:
        case HTBOTTOM:
          SetCursor(LoadCursor(0, IDC_SIZENS));
          return TRUE;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
          SetCursor(LoadCursor(0, IDC_SIZENWSE));
          return TRUE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
          SetCursor(LoadCursor(0, IDC_SIZENESW));
          return TRUE;
        default:
          SetCursor(LoadCursor(0, IDC_ARROW));
          return FALSE;
      }
    }
    case WM_NCPAINT:
      PaintFrame(*w);
      return 0;
    case WM_NCACTIVATE:
      // The frame is marked for repainting only when its state really changes, so repeated
      // messages cause no flicker.
      if (FrameIsActive(*w) != (wParam != 0)) {
        SetFrameActive(*w, wParam != 0);
        NeedFrame(*w);
      }
      return TRUE;
    case WM_PAINT: {
      // The empty pair validates the update region; without it WM_PAINT would keep coming back.
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = w->windowClass ? w->windowClass->background : 0;
      if (!brush) return 0;
      RECT all;
      GetClientRect(hwnd, &all);
      FillRect(wParam, &all, brush);
      return 1;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT:
      // Going through DWORD zero-extends the address: 0x80001000 would otherwise gain high one
      // bits in a 64-bit pointer.
      SetWindowText(hwnd, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<DWORD>(lParam))));
      return 0;
    case WM_GETTEXTLENGTH:
      return static_cast<LONG>(w->title.size());
    case WM_NCLBUTTONDOWN: {
      int x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
      switch (static_cast<SHORT>(wParam)) {
        case HTCAPTION:
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTBOTTOM:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
          // The caption moves any window, but the edges and corners size only one with
          // WS_THICKFRAME.
          if (wParam == HTCAPTION || (w->style & WS_THICKFRAME)) TrackMoveSize(hwnd, static_cast<SHORT>(wParam), x, y);
          return 0;
        case HTSYSMENU:
        case HTMENU:
          TrackMenuWithMouse(hwnd, static_cast<SHORT>(wParam), x, y);
          return 0;
        default:
          return 0;
      }
    }
    case WM_NCLBUTTONDBLCLK:
      if (static_cast<SHORT>(wParam) == HTSYSMENU) {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      } else if (static_cast<SHORT>(wParam) == HTMENU) {
        // A quick second click on the menu bar opens it as the first did.
        TrackMenuWithMouse(hwnd, HTMENU, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 is set while Alt is held. The key may reach a child, so the close goes to its
      // top-level window, and is posted so that this key message finishes first.
      if (wParam == VK_F4 && (lParam & (1L << 29))) {
        Window* top = TopLevelOf(hwnd);
        if (top) PostMessage(top->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
      }
      if (wParam == VK_F10) {
        TrackMenuWithKeyboard(hwnd, 0);
        return 0;
      }
      if (wParam == VK_MENU) NoteAltPressed(hwnd);
      return 0;
    case WM_SYSKEYUP:
      if (wParam == VK_MENU && AltPressedAlone(hwnd)) TrackMenuWithKeyboard(hwnd, 0);
      return 0;
    case WM_SYSCHAR:
      if (wParam == ' ') TrackMenuWithKeyboard(hwnd, ' ');
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved for the system: 0xF012 is masked to
      // 0xF010, SC_MOVE.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessage(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case SC_MOVE:
        case SC_SIZE:
          KeyboardMoveSize(hwnd, wParam & 0xFFF0);
          return 0;
        default:
          return 0;
      }
    default:
      return 0;
  }
}
