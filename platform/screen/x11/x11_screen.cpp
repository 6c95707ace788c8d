// The X11 screen: our top-level windows as X windows, told where to be, in what order
// and when to show; the keyboard given to them; the window manager asked to move and
// size them where it can.
//
// The window system draws every window's frame, caption and menu bar itself, so the X
// windows ask the window manager for no decorations; moving and sizing from our frame
// are handed to the window manager where it offers _NET_WM_MOVERESIZE. The connection
// is in x11_connection.cpp, the pixels in x11_present.cpp, the events in x11_events.cpp.
#include "platform/screen/x11/x11_screen.h"

#include "platform/screen/x11/x11_meeting_name.h"

#include <algorithm>
#include <span>

#include <X11/cursorfont.h>

#include "platform/screen/pointer_shapes.h"
#include "platform/screen/x11/x11_cursor.h"
#include "platform/screen/x11/x11_hints.h"
#include "platform/screen/x11/x11_screen_state.h"

namespace screen {

std::unique_ptr<X11Screen> X11Screen::Open(const char* displayName, std::string& error, bool sharedMemory) {
  auto s = std::make_unique<State>();
  s->x = Connection::Open(displayName, error, sharedMemory);
  if (!s->x) return nullptr;
  s->dpy = s->x->dpy;
  return std::unique_ptr<X11Screen>(new X11Screen(std::move(s)));
}

X11Screen::X11Screen(std::unique_ptr<State> state) : s_(std::move(state)) {}

X11Screen::~X11Screen() {
  for (auto& [h, w] : s_->windows) DestroyXWindow(*s_->x, *w);
  for (Cursor c : s_->cursors)
    if (c) XFreeCursor(s_->dpy, c);
}

std::string X11Screen::displayName() const { return X11MeetingName(DisplayString(s_->dpy)); }

unsigned long X11Screen::xWindowOf(HWND hwnd) const {
  auto it = s_->windows.find(hwnd);
  return it == s_->windows.end() ? 0 : it->second->id;
}

bool X11Screen::usesSharedMemory() const {
  s_->x->finishStart();
  return s_->x->shared && s_->x->shared->usable();
}

std::shared_ptr<gdi::PixelMemory> X11Screen::pixelMemory() {
  s_->x->finishStart();
  if (!usesSharedMemory()) return nullptr;
  return s_->x->shared;
}

// ---- the screen and its monitors --------------------------------------------------------

gdi::Rect X11Screen::screenRect() {
  return {0, 0, DisplayWidth(s_->dpy, s_->x->screen), DisplayHeight(s_->dpy, s_->x->screen)};
}

Metrics X11Screen::metricsAt(const gdi::Rect& where) {
  s_->x->finishStart();
  State& s = *s_;
  if (!s.monitorsKnown) {
    s.monitors = QueryMonitors(*s.x);
    s.monitorsKnown = true;
  }
  Metrics screenWide;
  screenWide.widthPixels = DisplayWidth(s.dpy, s.x->screen);
  screenWide.heightPixels = DisplayHeight(s.dpy, s.x->screen);
  screenWide.widthMm = DisplayWidthMM(s.dpy, s.x->screen);
  screenWide.heightMm = DisplayHeightMM(s.dpy, s.x->screen);
  return SelectMetrics(s.monitors, screenWide, where);
}

DefaultPlace X11Screen::defaultPlace() {
  s_->x->finishStart();
  State& s = *s_;
  // The pointer, and without a window manager the root's windows, asked for with the
  // monitors' last round; the first window's were asked for while connecting.
  xcb_query_pointer_cookie_t pointer = s.x->startPointer ? *s.x->startPointer
                                                         : xcb_query_pointer(s.x->xcb, static_cast<xcb_window_t>(s.x->root));
  std::optional<TopLevelsQuery> tops;
  s.x->settleManager();
  if (s.x->startTree && s.x->managerCheck) xcb_discard_reply(s.x->xcb, s.x->startTree->sequence);
  else if (s.x->startTree) tops = TopLevelsQuery{*s.x->startTree};
  else if (!s.x->managerCheck) tops = AskTopLevels(*s.x);
  s.x->startPointer.reset();
  s.x->startTree.reset();
  // The first window is placed by the places of the monitors RandR 1.5 lists, without
  // waiting for the rest of what is known of them (asked for last while connecting):
  // their millimetres are first wanted once the program's font is loaded.
  std::vector<MonitorInfo> placing;
  if (!s.monitorsKnown)
    for (const gdi::Rect& r : StartMonitorPlaces(*s.x)) placing.push_back(MonitorInfo{r});
  if (placing.empty()) {
    if (!s.monitorsKnown) {
      s.monitors = QueryMonitors(*s.x);
      s.monitorsKnown = true;
    }
    placing = s.monitors;
  }
  int px = -1, py = -1;
  if (auto p = TakeReply(s.x->xcb, pointer, xcb_query_pointer_reply)) {
    px = p->root_x;
    py = p->root_y;
  }
  DefaultPlace place{PlacementMonitor(placing, px, py, screenRect()), std::nullopt};
  // With a window manager it finds the place; without one the newest top-level window
  // of any copy of ours is where the next one cascades from.
  if (tops) place.last = NewestTopLevelOfOurs(*s.x, *tops);
  return place;
}

// ---- windows ---------------------------------------------------------------------------

void X11Screen::State::updateMenuGrab() {
  // While a pop-up menu shows, every press comes to us, so that one away from our
  // windows closes the menu. The grab is on the menu's owner, which outlives the menus.
  const XWin* menu = nullptr;
  for (auto& [h, w] : windows)
    if (w->kind == WindowKind::Menu && w->visible) menu = w.get();
  // While one shows, anything stacked above it (a frame raised by the manager, another
  // program's window) is told of, and the menus go back on top.
  if (!menu != !menuShown) {
    menuShown = menu != nullptr;
    XSelectInput(dpy, x->root, PropertyChangeMask | StructureNotifyMask | (menuShown ? SubstructureNotifyMask : 0));
  }
  if (menu && !pointerGrabbed) {
    XWin* owner = find(menu->owner);
    ::Window on = owner && owner->visible ? owner->id : menu->id;
    int r = XGrabPointer(dpy, on, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, 0, cursorFor(PointerShape::Arrow), CurrentTime);
    pointerGrabbed = r == GrabSuccess;
  } else if (!menu && pointerGrabbed) {
    XUngrabPointer(dpy, CurrentTime);
    pointerGrabbed = false;
  }
}

void X11Screen::windowChanged(const TopLevel& t) {
  s_->x->finishStart();
  State& s = *s_;
  XWin* w = s.find(t.hwnd);
  if (!w) {
    w = (s.windows[t.hwnd] = std::make_unique<XWin>()).get();
    const XWin* ownerWin = s.find(t.owner);
    CreateXWindow(*s.x, *w, t, ownerWin ? ownerWin->id : 0, s.cursors[0]);
    s.byId[w->id] = w->hwnd;
  }
  const XWin* owner = s.find(t.owner);
  if (std::string name = NameFor(t, owner ? owner->title : std::string()); name != w->title) SetTitle(*s.x, *w, name);
  SetModal(*s.x, *w, t.modal);
  if (t.icon != w->icon) SetIcon(*s.x, *w, t.icon);
  if (t.rect != w->rect) {
    bool sized = t.rect.width() != w->rect.width() || t.rect.height() != w->rect.height();
    w->rect = t.rect;
    if (sized && w->kind == WindowKind::Dialog) SetNormalHints(*s.x, *w, t);
    gdi::Rect x = AsX(t.rect);
    w->configureSerial = NextRequest(s.dpy);
    XMoveResizeWindow(s.dpy, w->id, x.left, x.top, static_cast<unsigned>(x.width()), static_cast<unsigned>(x.height()));
  }
  if (t.visible != w->visible) {
    w->visible = t.visible;
    if (t.visible) {
      SetStates(*s.x, *w);
      XMapWindow(s.dpy, w->id);
    } else {
      w->mapped = false;
      if (w->kind == WindowKind::Menu) XUnmapWindow(s.dpy, w->id);
      else XWithdrawWindow(s.dpy, w->id, s.x->screen);
      if (s.focusWanted == t.hwnd) s.focusWanted = 0;
    }
    // A window shown takes its place in our stacking, which may have been given while
    // it was hidden.
    if (t.visible) s.applyStacking();
    if (w->kind == WindowKind::Menu) s.updateMenuGrab();
  }
}

void X11Screen::windowDestroyed(HWND hwnd) {
  s_->x->finishStart();
  State& s = *s_;
  XWin* w = s.find(hwnd);
  if (!w) return;
  bool menu = w->kind == WindowKind::Menu && w->visible;
  DestroyXWindow(*s.x, *w);
  s.byId.erase(w->id);
  s.windows.erase(hwnd);
  if (s.focusWanted == hwnd) s.focusWanted = 0;
  s.pending.dropFor(hwnd);
  if (menu) s.updateMenuGrab();
}

void X11Screen::State::applyStacking() {
  std::vector<HWND> shown;
  for (HWND h : order)
    if (XWin* w = find(h); w && w->visible) shown.push_back(h);
  if (shown == raised) return;
  // Only what changed is raised, bottom to top, each request on its own: a window
  // manager that keeps our windows in frames of its own sees ordinary requests to
  // raise them, and one that raises a frame late (twm) is not asked to when only a
  // pop-up menu came.
  size_t same = 0;
  while (same < shown.size() && same < raised.size() && shown[same] == raised[same]) ++same;
  raised = shown;
  for (size_t i = same; i < shown.size(); ++i) XRaiseWindow(dpy, find(shown[i])->id);
}

void X11Screen::State::keepMenusOnTop(::Window changed) {
  if (!menuShown) return;
  if (XWin* w = findId(changed); w && w->kind == WindowKind::Menu) return;
  for (HWND h : raised)
    if (XWin* w = find(h); w && w->kind == WindowKind::Menu) XRaiseWindow(dpy, w->id);
}

void X11Screen::restack(const std::vector<HWND>& stacking) {
  s_->x->finishStart();
  s_->order = stacking;
  s_->applyStacking();
}

namespace {

// The server's cursor font has no diagonal double arrow: the corners stand in.
unsigned FontGlyphOf(PointerShape shape) {
  switch (shape) {
    case PointerShape::SizeWE:
      return XC_sb_h_double_arrow;
    case PointerShape::SizeNS:
      return XC_sb_v_double_arrow;
    case PointerShape::SizeNWSE:
      return XC_bottom_right_corner;
    case PointerShape::SizeNESW:
      return XC_bottom_left_corner;
    case PointerShape::Arrow:
      break;
  }
  return XC_left_ptr;
}

}  // namespace

Cursor X11Screen::State::cursorFor(PointerShape shape) {
  Cursor& c = cursors[static_cast<int>(shape)];
  if (!c) {
    std::span<const char* const> names = ThemeNamesOf(shape);
    c = LoadThemedCursor(dpy, names.data(), static_cast<int>(names.size()), FontGlyphOf(shape));
  }
  return c;
}

void X11Screen::setCursor(HWND hwnd, PointerShape shape) {
  s_->x->finishStart();
  State& s = *s_;
  XWin* w = s.find(hwnd);
  if (!w) return;
  Cursor c = s.cursorFor(shape);
  if (c == w->cursor) return;
  w->cursor = c;
  XDefineCursor(s.dpy, w->id, c);
}

void X11Screen::State::giveFocus(XWin& w) {
  focusSerial = NextRequest(dpy);
  XSetInputFocus(dpy, w.id, RevertToParent, CurrentTime);
  focusWanted = 0;
}

void X11Screen::focusWindow(HWND hwnd) {
  s_->x->finishStart();
  State& s = *s_;
  XWin* w = s.find(hwnd);
  if (!w || w->kind == WindowKind::Menu || !w->visible) return;
  XRaiseWindow(s.dpy, w->id);
  if (w->mapped) s.giveFocus(*w);
  else s.focusWanted = hwnd;
}

bool X11Screen::beginHostMove(HWND hwnd, int x, int y) { return hostDrag(hwnd, kMoveResizeMove, x, y); }

bool X11Screen::beginHostResize(HWND hwnd, ResizeEdge edge, int x, int y) {
  return hostDrag(hwnd, MoveResizeDirection(edge), x, y);
}

bool X11Screen::hostDrag(HWND hwnd, long direction, int x, int y) {
  s_->x->finishStart();
  State& s = *s_;
  XWin* w = s.find(hwnd);
  if (!w || !w->mapped || w->kind == WindowKind::Menu || !s.x->managerSupports(kNetWmMoveResize)) return false;
  // The window manager takes the pointer from here; our press's grab must go first.
  XUngrabPointer(s.dpy, CurrentTime);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w->id;
  e.xclient.message_type = s.x->atom(kNetWmMoveResize);
  e.xclient.format = 32;
  e.xclient.data.l[0] = x;
  e.xclient.data.l[1] = y;
  e.xclient.data.l[2] = direction;
  e.xclient.data.l[3] = Button1;
  e.xclient.data.l[4] = 1;  // asked for by an ordinary application
  XSendEvent(s.dpy, s.x->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(s.dpy);
  return true;
}

}  // namespace screen
