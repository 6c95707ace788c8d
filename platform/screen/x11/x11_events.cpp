// The server's events turned into the window system's input, one function for each
// kind of event.
#include "platform/screen/x11/x11_events.h"

#include <poll.h>

#include <cerrno>

#include "platform/screen/keysym_keys.h"
#include "platform/base/end_signals.h"
#include "platform/base/wait_watch.h"
#include "platform/screen/x11/x11_pending_input.h"

namespace screen {
// Named before the X headers, whose macros include one called FocusOut.
constexpr InputEvent::Kind kFocusInEvent = InputEvent::Kind::FocusIn;
constexpr InputEvent::Kind kFocusOutEvent = InputEvent::Kind::FocusOut;
}  // namespace screen

// The X headers come last: they define macros (None, Bool, Status ...) that would
// otherwise meet our own names.
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <xcb/randr.h>
#include <xcb/sync.h>

#include "platform/screen/x11/x11_cursor.h"
#include "platform/screen/x11/x11_hints.h"
#include "platform/screen/x11/x11_randr_events.h"
#include "platform/screen/x11/x11_screen_state.h"
#include "platform/screen/x11/x11_startup.h"

namespace screen {

using Kind = InputEvent::Kind;

bool ExposureIsPainted(unsigned long serial, unsigned long paintedSerial, const gdi::Rect& paintedArea,
                       const gdi::Rect& area) {
  return serial < paintedSerial && paintedArea.intersect(area) == area;
}

bool FocusLeaves(int mode, int detail) {
  return mode != NotifyGrab && mode != NotifyUngrab && detail != NotifyInferior && detail != NotifyPointer;
}

void X11Screen::State::onExpose(const XExposeEvent& e) {
  XWin* w = findId(e.window);
  if (!w) return;
  gdi::Rect area{e.x, e.y, e.x + e.width, e.y + e.height};
  ForgetShownSolids(*w, area);
  // The first map's exposure, say, when the picture went out right behind the map.
  if (ExposureIsPainted(e.serial, w->paintedSerial, w->paintedArea, area)) return;
  pending.pushExposed(w->hwnd, area);
}

void X11Screen::State::onConfigure(const XConfigureEvent& e) {
  XWin* w = findId(e.window);
  if (!w || e.event != e.window) return;
  // An answer to a request older than our latest is stale: the latest is on its way.
  if (e.serial < w->configureSerial) return;
  int left = e.x, top = e.y;
  if (!e.send_event && w->reparented) {
    // Relative to the window manager's frame: where that is on the screen.
    ::Window child = 0;
    XTranslateCoordinates(dpy, w->id, x->root, 0, 0, &left, &top, &child);
  }
  gdi::Rect r{left, top, left + e.width, top + e.height};
  if (r == AsX(w->rect)) return;
  w->rect = r;
  pending.pushConfigured(w->hwnd, r);
}

void X11Screen::State::onMap(const XMapEvent& e) {
  XWin* w = e.event == e.window ? findId(e.window) : nullptr;
  if (!w) return;
  w->mapped = w->visible;
  if (w->mapped && w->kind == WindowKind::Normal) EndStartup(*x, w->id);
  if (focusWanted == w->hwnd && w->mapped) giveFocus(*w);
}

void X11Screen::State::onButton(const XButtonEvent& b, bool down) {
  if (b.button < Button1 || b.button > Button3) return;  // the wheel and extra buttons
  InputEvent e;
  e.kind = down ? Kind::ButtonDown : Kind::ButtonUp;
  e.x = b.x_root;
  e.y = b.y_root;
  e.button = static_cast<int>(b.button);
  e.shift = (b.state & ShiftMask) != 0;
  e.ctrl = (b.state & ControlMask) != 0;
  e.alt = (b.state & Mod1Mask) != 0;
  e.time = static_cast<DWORD>(b.time);
  e.window = hwndOf(b.window);
  pending.push(e);
}

void X11Screen::State::onMotion(const XMotionEvent& m) {
  InputEvent e;
  e.kind = Kind::MouseMove;
  e.x = m.x_root;
  e.y = m.y_root;
  e.time = static_cast<DWORD>(m.time);
  e.window = hwndOf(m.window);
  pending.pushMotion(e);  // only where the pointer is now matters
}

void X11Screen::State::onKey(XKeyEvent& k, bool down) {
  char text[8] = {};
  KeySym sym = 0;
  int n = XLookupString(&k, text, sizeof text, &sym, nullptr);
  // The key is named by its unshifted symbol; the keypad's digits (Num Lock on) by theirs.
  WORD vk = 0;
  if (sym >= XK_KP_0 && sym <= XK_KP_9) vk = VirtualKeyForKeysym(sym);
  if (!vk)
    vk =
        VirtualKeyForKeysym(XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(k.keycode), XkbGroupForCoreState(k.state), 0));
  if (!vk) vk = VirtualKeyForKeysym(XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(k.keycode), 0, 0));
  if (!vk) vk = VirtualKeyForKeysym(XLookupKeysym(&k, 0));  // a server without XKB
  if (!vk && n != 1) return;
  InputEvent e;
  e.kind = down ? Kind::KeyDown : Kind::KeyUp;
  e.vk = vk;
  e.ch = down && n == 1 ? text[0] : 0;
  e.shift = (k.state & ShiftMask) != 0;
  e.ctrl = (k.state & ControlMask) != 0;
  // Alt's own press and release count as Alt held, so that Alt alone opens the menu bar.
  e.alt = (k.state & Mod1Mask) != 0 || vk == VK_MENU;
  e.x = k.x_root;
  e.y = k.y_root;
  e.time = static_cast<DWORD>(k.time);
  e.window = hwndOf(k.window);
  pending.push(e);
}

void X11Screen::State::onClientMessage(const XClientMessageEvent& c) {
  if (c.message_type != x->atom(kWmProtocols) || c.format != 32) return;
  auto protocol = static_cast<Atom>(c.data.l[0]);
  if (protocol == x->atom(kNetWmPing)) {
    // Still alive: the ping goes back to the root, where the manager listens. Read here,
    // while any loop of ours waits, a modal one too.
    XClientMessageEvent pong = c;
    pong.window = x->root;
    XSendEvent(dpy, x->root, False, SubstructureNotifyMask | SubstructureRedirectMask,
               reinterpret_cast<XEvent*>(&pong));
    return;
  }
  if (protocol == x->atom(kNetWmSyncRequest)) {
    if (XWin* w = findId(c.window); w && w->syncCounter) {
      w->syncPending = true;
      w->syncValue = static_cast<long long>(static_cast<unsigned long>(c.data.l[2]) & 0xFFFFFFFFu) |
                     (static_cast<long long>(c.data.l[3]) << 32);
    }
    return;
  }
  if (static_cast<Atom>(c.data.l[0]) == x->atom(kWmDeleteWindow)) {
    if (HWND h = hwndOf(c.window)) {
      InputEvent e;
      e.kind = Kind::CloseRequest;
      e.window = h;
      pending.push(e);
    }
  }
}

void X11Screen::State::onFocusIn(const XFocusChangeEvent& f) {
  if (!FocusLeaves(f.mode, f.detail)) return;
  // An answer to an older request of ours to move the focus: the latest is on its way.
  if (f.serial < focusSerial) return;
  if (HWND h = hwndOf(f.window)) {
    InputEvent e;
    e.kind = kFocusInEvent;
    e.window = h;
    pending.push(e);
  }
}

void X11Screen::State::onFocusOut(const XFocusChangeEvent& f) {
  if (!FocusLeaves(f.mode, f.detail) || f.serial < focusSerial) return;
  HWND h = hwndOf(f.window);
  if (!h) return;
  // From one of our windows to another is no loss of the keyboard: the FocusIn says
  // where it went.
  ::Window now = 0;
  int revert = 0;
  XGetInputFocus(dpy, &now, &revert);
  if (findId(now)) return;
  InputEvent e;
  e.kind = kFocusOutEvent;
  e.window = h;
  pending.push(e);
}

void X11Screen::State::translate(XEvent& ev) {
  if (!cursors[0] && (ev.type == MotionNotify || ev.type == ButtonPress)) useArrow();
  if (x->managerChangedBy(ev)) x->readManager();
  if ((ev.type == ConfigureNotify || ev.type == MapNotify) && ev.xany.window == x->root)
    keepMenusOnTop(ev.type == ConfigureNotify ? ev.xconfigure.window : ev.xmap.window);
  switch (ev.type) {
    case Expose:
      onExpose(ev.xexpose);
      break;
    case ConfigureNotify:
      if (ev.xconfigure.window == x->root && ev.xconfigure.event == x->root) onDisplaysChanged(ev);
      else onConfigure(ev.xconfigure);
      break;
    case MapNotify:
      onMap(ev.xmap);
      break;
    case DestroyNotify:
      // One of ours that another program destroyed: our own are forgotten before they go.
      if (XWin* w = ev.xdestroywindow.event == ev.xdestroywindow.window ? findId(ev.xdestroywindow.window) : nullptr) {
        InputEvent e;
        e.kind = Kind::Destroyed;
        e.window = w->hwnd;
        pending.push(e);
      }
      break;
    case UnmapNotify:
      if (XWin* w = findId(ev.xunmap.window)) w->mapped = false;
      break;
    case ReparentNotify:
      if (XWin* w = findId(ev.xreparent.window)) w->reparented = ev.xreparent.parent != x->root;
      break;
    case ButtonPress:
    case ButtonRelease:
      onButton(ev.xbutton, ev.type == ButtonPress);
      break;
    case MotionNotify:
      onMotion(ev.xmotion);
      break;
    case KeyPress:
    case KeyRelease:
      onKey(ev.xkey, ev.type == KeyPress);
      break;
    case ClientMessage:
      onClientMessage(ev.xclient);
      break;
    case FocusIn:
      onFocusIn(ev.xfocus);
      break;
    case FocusOut:
      onFocusOut(ev.xfocus);
      break;
    case MappingNotify:
      XRefreshKeyboardMapping(&ev.xmapping);
      break;
    default:
      if (x->randr &&
          (ev.type == x->randrEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY || ev.type == x->randrEvent + XCB_RANDR_NOTIFY))
        onDisplaysChanged(ev);
      break;
  }
}

void X11Screen::State::onDisplaysChanged(XEvent& ev) {
  if (x->randr && ev.type == x->randrEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY)
    TakeScreenSize(dpy, ev);  // the screen's size as Xlib keeps it
  // One word for a burst: the monitors are read again when the window system next
  // asks, after everything that arrived with it.
  if (monitorsKnown) {
    InputEvent e;
    e.kind = Kind::DisplaysChanged;
    pending.push(e);
  }
  monitorsKnown = false;
}

// The arrow is made when the pointer first moves over one of our windows: it may come
// from a cursor theme on disk, and the server reads its cursor font, neither of which
// the first picture should wait for. It is every window's shape until the window
// system asks for another (pop-up menus are never asked).
void X11Screen::State::useArrow() {
  Cursor arrow = cursorFor(PointerShape::Arrow);
  for (auto& [h, w] : windows)
    if (!w->cursor) {
      w->cursor = arrow;
      XDefineCursor(dpy, w->id, arrow);
    }
}

void X11Screen::State::answerSyncRequests() {
  for (auto& [h, w] : windows) {
    if (!w->syncPending || pending.hasConfigured(h)) continue;
    w->syncPending = false;
    xcb_sync_int64_t v{static_cast<int32_t>(w->syncValue >> 32), static_cast<uint32_t>(w->syncValue & 0xFFFFFFFF)};
    xcb_sync_set_counter(x->xcb, static_cast<xcb_sync_counter_t>(w->syncCounter), v);
    xcb_flush(x->xcb);  // before we sleep: the manager waits for it
  }
}

void X11Screen::State::readEvents() {
  if (base::TakeEndSignal()) {
    InputEvent e;
    e.kind = Kind::EndRequest;
    pending.push(e);
  }
  // Everything that has arrived, without waiting for more. Each look flushes what the
  // events before asked of the server (the focus for a window just mapped, say), which
  // must not wait in our buffer while we sleep.
  while (XEventsQueued(dpy, QueuedAfterFlush) > 0) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    translate(ev);
  }
}

InputEvent X11Screen::waitForInput() {
  s_->x->finishStart();
  State& s = *s_;
  s.x->askDetectableRepeat();
  for (;;) {
    if (std::optional<InputEvent> e = s.pending.take()) return *e;
    // Everything taken has been drawn by now.
    s.answerSyncRequests();
    XFlush(s.dpy);
    s.readEvents();
    if (!s.pending.empty()) continue;
    // Asleep until the server has something for us, a signal asks us to end, or a
    // watch beside ours (base/wait_watch.h) has something or its time came: no polling.
    pollfd p[2 + base::kMaxWaitWatched] = {{ConnectionNumber(s.dpy), POLLIN, 0}, {base::EndSignalFd(), POLLIN, 0}};
    int timeoutMs = -1;
    int watched = base::PrepareWaitWatch(p + 2, base::kMaxWaitWatched, &timeoutMs);
    while (poll(p, 2 + watched, timeoutMs) < 0 && errno == EINTR) {
    }
    if (base::RunWaitWatch(p + 2, watched)) {
      // What it did (a message posted, say) is the queue's to take.
      InputEvent wake;
      wake.kind = Kind::Wake;
      s.pending.push(wake);
    }
    s.readEvents();
  }
}

bool X11Screen::pollInput(InputEvent& event) {
  s_->x->finishStart();
  State& s = *s_;
  s.x->askDetectableRepeat();
  XFlush(s.dpy);
  if (s.pending.empty()) s.readEvents();
  std::optional<InputEvent> e = s.pending.take();
  if (!e) return false;
  event = *e;
  return true;
}

}  // namespace screen
