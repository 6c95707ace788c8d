// Input from the screen turned into messages: the pointer, the buttons, the keyboard,
// keyboard focus and mouse capture.
#include "platform/access_door.h"
#include "platform/gdi/objects.h"
#include "platform/screen/screen_backend.h"
#include "platform/user/internal.h"
#include "platform/user/menutrack.h"
#include "platform/user/window.h"

namespace user {

namespace {

HWND focusWindow = 0;
HWND captureWindow = 0;
POINT cursor{0, 0};
DWORD now = 0;
bool shiftDown = false;
HCURSOR shownCursor = 0;      // what SetCursor last set
HWND cursorTopLevel = 0;      // the top-level window the pointer was last over

screen::PointerShape ShapeOf(HCURSOR c) {
  switch (c) {
    case gdi::kSizeWeCursor:
      return screen::PointerShape::SizeWE;
    case gdi::kSizeNsCursor:
      return screen::PointerShape::SizeNS;
    case gdi::kSizeNwseCursor:
      return screen::PointerShape::SizeNWSE;
    case gdi::kSizeNeswCursor:
      return screen::PointerShape::SizeNESW;
    default:
      return screen::PointerShape::Arrow;
  }
}

// Asks the window under the pointer for its shape. `hit` is where the pointer is,
// `message` the mouse message it comes with.
void AskForCursor(HWND hwnd, int hit, WORD message) {
  Window* top = TopLevelOf(hwnd);
  cursorTopLevel = top ? top->hwnd : 0;
  SendMessage(hwnd, WM_SETCURSOR, hwnd, MAKELONG(static_cast<WORD>(hit), message));
}

// The last button press, to recognise a double click.
struct LastPress {
  HWND hwnd = 0;
  int hit = 0;
  int x = 0, y = 0;
  DWORD time = 0;
  bool valid = false;
} lastPress;

HWND ChildAt(HWND hwnd, int x, int y) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  gdi::Rect client = ClientRectOnScreen(*w);
  if (!client.contains(x, y)) return hwnd;
  // The last child created lies on top.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    Window* c = Find(*it);
    if (c && c->visible && WindowRectOnScreen(*c).contains(x, y)) return ChildAt(*it, x, y);
  }
  return hwnd;
}

LONG ScreenLParam(int x, int y) { return MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)); }

LONG ClientLParam(HWND hwnd, int x, int y) {
  Window* w = Find(hwnd);
  gdi::Rect c = w ? ClientRectOnScreen(*w) : gdi::Rect{};
  return MAKELONG(static_cast<WORD>(x - c.left), static_cast<WORD>(y - c.top));
}

bool MouseMessage(const screen::InputEvent& ev, MSG& msg) {
  cursor = POINT{static_cast<SHORT>(ev.x), static_cast<SHORT>(ev.y)};
  using Kind = screen::InputEvent::Kind;
  bool down = ev.kind == Kind::ButtonDown;
  bool up = ev.kind == Kind::ButtonUp;
  if ((down || up) && ev.button != 1 && ev.button != 3) return false;
  if (down) ForgetAltPressed();  // Alt then a click does not open the menu bar

  HWND target = Find(captureWindow) ? captureWindow : WindowAtPoint(ev.x, ev.y);
  Window* w = Find(target);
  if (!w) return false;
  Window* top = TopLevelOf(target);

  // A window made inactive by a modal dialog takes no input; a press on it brings the
  // dialog forward instead.
  if (!captureWindow) {
    Window* t = Find(target);
    while (t && !IsTopLevel(*t) && t->enabled) t = Find(t->parent);
    if (t && !t->enabled) {
      AskForCursor(t->hwnd, HTERROR, down ? WM_LBUTTONDOWN : up ? WM_LBUTTONUP : WM_MOUSEMOVE);
      if (down && top) {
        if (HWND popup = EnabledPopupOf(top->hwnd)) ActivateWindow(popup, true);
      }
      return false;
    }
  }
  if (down && top && !captureWindow && !IsPopupMenu(*top) && top->hwnd != ActiveWindow()) {
    ActivateWindow(top->hwnd, true);
    if (!Find(target)) return false;
  }

  int hit = HTCLIENT;
  if (!captureWindow) hit = static_cast<SHORT>(SendMessage(target, WM_NCHITTEST, 0, ScreenLParam(ev.x, ev.y)));
  if (!Find(target)) return false;

  bool dbl = false;
  if (down) {
    dbl = lastPress.valid && lastPress.hwnd == target && lastPress.hit == hit &&
          SoonAndNear(lastPress.time, lastPress.x, lastPress.y, ev.time, ev.x, ev.y);
    if (dbl) lastPress.valid = false;
    else lastPress = LastPress{target, hit, ev.x, ev.y, ev.time, true};
  }

  msg = MSG{};
  msg.hwnd = target;
  msg.time = ev.time;
  msg.pt = cursor;
  bool right = ev.button == 3;
  if (hit == HTCLIENT) {
    WORD cs = w->windowClass ? w->windowClass->style : 0;
    if (ev.kind == Kind::MouseMove) msg.message = WM_MOUSEMOVE;
    else if (down && right) msg.message = WM_RBUTTONDOWN;
    else if (up && right) msg.message = WM_RBUTTONUP;
    else if (down) msg.message = (dbl && (cs & CS_DBLCLKS)) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    else msg.message = WM_LBUTTONUP;
    msg.wParam = down ? (right ? 2 : 1) : 0;
    msg.lParam = ClientLParam(target, ev.x, ev.y);
  } else {
    if (right) return false;
    if (ev.kind == Kind::MouseMove) msg.message = WM_NCMOUSEMOVE;
    else if (down) msg.message = dbl ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN;
    else msg.message = WM_NCLBUTTONUP;
    msg.wParam = static_cast<WORD>(hit);
    msg.lParam = ScreenLParam(ev.x, ev.y);
  }
  // While a window has the mouse captured it keeps the shape it had (a size cursor
  // through a drag of the frame).
  if (!captureWindow) {
    AskForCursor(target, hit, static_cast<WORD>(msg.message));
    if (!Find(target)) return false;
  }
  return true;
}

bool KeyMessage(const screen::InputEvent& ev, MSG& msg) {
  HWND target = Find(focusWindow) ? focusWindow : ActiveWindow();
  if (!target) return false;
  bool noFocus = !Find(focusWindow);
  bool sys = ev.alt || ev.vk == VK_F10 || noFocus;
  bool down = ev.kind == screen::InputEvent::Kind::KeyDown;
  if (down && ev.vk != VK_MENU) ForgetAltPressed();  // Alt+key is not Alt alone
  if (down) lastPress.valid = false;                 // a key between two clicks parts them
  msg = MSG{};
  msg.hwnd = target;
  msg.time = ev.time;
  msg.pt = cursor;
  if (down) msg.message = sys ? WM_SYSKEYDOWN : WM_KEYDOWN;
  else msg.message = sys ? WM_SYSKEYUP : WM_KEYUP;
  msg.wParam = ev.vk;
  // Repeat count 1; the character in bits 16 to 23 (where a keyboard would put its
  // scan code, which nobody here reads); bit 29 when Alt is held.
  DWORD lp = 1 | (static_cast<DWORD>(static_cast<BYTE>(down ? ev.ch : 0)) << 16);
  if (ev.alt) lp |= 1u << 29;
  if (!down) lp |= 3u << 30;
  msg.lParam = static_cast<LONG>(lp);
  return true;
}

// The keyboard's place inside the window that was active when another program took
// it, for when it comes back.
HWND focusBeforeHostTookIt = 0;

// Another program has the keyboard: none of our windows is active, as when the user
// clicks one of its windows on a screen of our own.
void HostTookFocus() {
  if (!ActiveWindow()) return;
  focusBeforeHostTookIt = GetFocus();
  ActivateWindow(0, false);
  if (GetFocus()) SetFocus(0);
}

// The host gave the keyboard to one of ours: that window is active, or the modal
// dialog it owns, which then gets the keyboard instead.
void HostGaveFocus(HWND hwnd) {
  Window* top = TopLevelOf(hwnd);
  if (!top || IsPopupMenu(*top)) return;
  HWND target = ActivationTarget(top->hwnd);
  if (!target) return;
  if (target == ActiveWindow()) {
    if (target != top->hwnd) screen::Backend().focusWindow(target);
    return;
  }
  ActivateWindow(target, false);
  Window* before = TopLevelOf(focusBeforeHostTookIt);
  SetFocus(before && before->hwnd == target ? focusBeforeHostTookIt : target);
  focusBeforeHostTookIt = 0;
}

// Asked to end from outside: every modal dialog cancelled, then each main window closed
// as the user would close it.
void EndAsClosed() {
  std::vector<HWND> windows = Stacking();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) EndDialog(*it, FALSE);  // others are no dialogs
  for (HWND h : windows)
    if (Window* w = Find(h); w && !w->owner && !IsPopupMenu(*w)) PostMessage(h, WM_CLOSE, 0, 0);
}

}  // namespace

POINT CursorPosition() { return cursor; }
DWORD CurrentTime() { return now; }
HWND CaptureWindow() { return Find(captureWindow) ? captureWindow : 0; }
bool ShiftDown() { return shiftDown; }

HWND WindowAtPoint(int x, int y) {
  const std::vector<HWND>& s = Stacking();
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    Window* w = Find(*it);
    if (w && w->visible && w->rect.contains(x, y)) return ChildAt(*it, x, y);
  }
  return 0;
}

void ForgetWindowInput(HWND hwnd) {
  if (focusWindow == hwnd) focusWindow = 0;
  if (captureWindow == hwnd) captureWindow = 0;
  if (lastPress.hwnd == hwnd) lastPress.valid = false;
}

bool TranslateInput(const screen::InputEvent& ev, MSG& msg) {
  using Kind = screen::InputEvent::Kind;
  if (ev.time > now) now = ev.time;
  switch (ev.kind) {
    case Kind::MouseMove:
    case Kind::ButtonDown:
    case Kind::ButtonUp:
      return MouseMessage(ev, msg);
    case Kind::KeyDown:
    case Kind::KeyUp:
      // Shift's own key says whether it is held; any other key carries the state.
      shiftDown = ev.vk == VK_SHIFT ? ev.kind == Kind::KeyDown : ev.shift;
      return KeyMessage(ev, msg);
    case Kind::CloseRequest:
      if (Window* w = Find(ev.window); w && w->enabled) {
        PostMessage(ev.window, WM_CLOSE, 0, 0);
      } else if (w) {
        // A modal dialog is open: it comes to the front with the keyboard, as a click
        // on its owner would bring it.
        if (HWND popup = EnabledPopupOf(ev.window)) {
          ActivateWindow(popup, true);
          screen::Backend().focusWindow(popup);
        }
      }
      return false;
    case Kind::Exposed:
      if (Window* w = Find(ev.window)) InvalidateWindowArea(*w, ev.area, true);
      return false;
    case Kind::Configured:
      if (Find(ev.window)) SetWindowRect(ev.window, ev.rect);
      return false;
    case Kind::FocusIn:
      HostGaveFocus(ev.window);
      return false;
    case Kind::FocusOut:
      HostTookFocus();
      return false;
    case Kind::EndRequest:
      EndAsClosed();
      return false;
    case Kind::Destroyed:
      if (Find(ev.window)) DestroyWindow(ev.window);
      return false;
    case Kind::DisplaysChanged:
      CheckDisplays();
      return false;
    case Kind::DensityChanged:
      if (ev.window) ChangeWindowDensity(ev.window, ev.dpi, ev.from, ev.to, ev.screenToo);
      else ChangeDensity(ev.dpi, ev.from, ev.to);
      return false;
    default:
      return false;
  }
}

}  // namespace user

using namespace user;

HWND SetFocus(HWND hwnd) {
  HWND old = Find(focusWindow) ? focusWindow : 0;
  if (hwnd && !Find(hwnd)) return old;
  if (hwnd == old) return old;
  if (hwnd) {
    Window* top = TopLevelOf(hwnd);
    if (top && top->hwnd != ActiveWindow() && !IsPopupMenu(*top)) ActivateWindow(top->hwnd, false);
    old = Find(focusWindow) ? focusWindow : 0;
    if (hwnd == old) return old;
  }
  focusWindow = hwnd;
  access_door::Tell(access_door::Change::FocusChanged, hwnd);
  if (old) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
  if (hwnd && focusWindow == hwnd) SendMessage(hwnd, WM_SETFOCUS, old, 0);
  return old;
}

HCURSOR SetCursor(HCURSOR c) {
  HCURSOR old = shownCursor;
  shownCursor = c;
  if (c && Find(cursorTopLevel)) screen::Backend().setCursor(cursorTopLevel, ShapeOf(c));
  return old;
}

HWND GetFocus() { return Find(focusWindow) ? focusWindow : 0; }

HWND SetCapture(HWND hwnd) {
  HWND old = CaptureWindow();
  captureWindow = Find(hwnd) ? hwnd : 0;
  return old;
}

void ReleaseCapture() { captureWindow = 0; }
