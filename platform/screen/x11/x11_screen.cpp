// The X11 screen: our top-level windows as X windows, their pixels sent with MIT-SHM
// (or XPutImage where the server cannot share memory with us), and the X events
// turned into the window system's input.
//
// The window system draws every window's frame, caption and menu bar itself, so the X
// windows ask the window manager for no decorations; moving and sizing from our frame
// are handed to the window manager where it offers _NET_WM_MOVERESIZE.
#include "platform/screen/x11/x11_screen.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

#include "platform/user/metrics.h"

namespace screen {
// Named before the X headers, whose macros include one called FocusOut.
constexpr InputEvent::Kind kFocusOutEvent = InputEvent::Kind::FocusOut;
}  // namespace screen

// The X headers come last: they define macros (None, Bool, Status ...) that would
// otherwise meet our own names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

#include "platform/screen/x11/x11_cursor.h"
#include "platform/screen/x11/x11_shared_pixels.h"

namespace screen {

namespace {

using Kind = InputEvent::Kind;

// The last protocol error, for the few requests whose failure we look at; all others
// are ignored (a window that went away between two requests is no reason to stop).
int trappedError = 0;
char brokenMessage[160] = "tavrinel: the connection to the X server was broken\n";

int OnXError(Display*, XErrorEvent* e) {
  trappedError = e->error_code;
  return 0;
}

[[noreturn]] int OnIOError(Display*) {
  // Nothing more can be shown or read: end at once, with one line to say why.
  ssize_t ignored = write(STDERR_FILENO, brokenMessage, std::strlen(brokenMessage));
  (void)ignored;
  _exit(1);
}

constexpr long kMotifDecorations = 1L << 1;  // _MOTIF_WM_HINTS: the decorations field is set

enum AtomIndex {
  kWmProtocols,
  kWmDeleteWindow,
  kNetWmName,
  kNetWmIconName,
  kUtf8String,
  kNetWmIcon,
  kNetWmPid,
  kMotifWmHints,
  kNetWmWindowType,
  kNetWmWindowTypeNormal,
  kNetWmWindowTypeDialog,
  kNetWmWindowTypePopupMenu,
  kNetSupported,
  kNetSupportingWmCheck,
  kNetWmMoveResize,
  kAtomCount
};

const char* const kAtomNames[kAtomCount] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "UTF8_STRING",
    "_NET_WM_ICON",
    "_NET_WM_PID",
    "_MOTIF_WM_HINTS",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_MOVERESIZE",
};

// Our titles are 8-bit text, as X's STRING type (ISO 8859-1); _NET_WM_NAME wants UTF-8.
std::string Latin1ToUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// X windows have at least one pixel each way; a window of ours may be empty.
int XSize(int v) { return std::clamp(v, 1, 32767); }

gdi::Rect AsX(const gdi::Rect& r) { return {r.left, r.top, r.left + XSize(r.width()), r.top + XSize(r.height())}; }

// _NET_WM_MOVERESIZE directions for our hit-test codes; -1 for the others.
int MoveResizeDirection(int hit) {
  switch (hit) {
    case HTTOPLEFT:
      return 0;
    case HTTOP:
      return 1;
    case HTTOPRIGHT:
      return 2;
    case HTRIGHT:
      return 3;
    case HTBOTTOMRIGHT:
      return 4;
    case HTBOTTOM:
      return 5;
    case HTBOTTOMLEFT:
      return 6;
    case HTLEFT:
      return 7;
    case HTCAPTION:
      return 8;
    default:
      return -1;
  }
}

// An 8-bit channel placed into a visual's colour mask.
unsigned long PlaceChannel(unsigned v, unsigned long mask) {
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  unsigned long value = bits >= 8 ? static_cast<unsigned long>(v) << (bits - 8) : v >> (8 - bits);
  return (value << shift) & mask;
}

bool HostIsLittleEndian() { return std::endian::native == std::endian::little; }

}  // namespace

// ---- the connection's state -----------------------------------------------------------

struct XWin {
  HWND hwnd = 0;
  ::Window id = 0;
  WindowKind kind = WindowKind::Normal;
  HWND owner = 0;
  gdi::Rect rect;                     // where the X window is, or will be after our last request
  unsigned long configureSerial = 0;  // the request that asked for `rect`
  bool visible = false;               // asked to be shown
  bool mapped = false;                // the server says it is mapped
  bool reparented = false;            // a window manager put it in a frame of its own
  std::string title;
  const kernel::IconImage* icon = nullptr;
  // The last picture sent: the serial of its (first) request and the part of the
  // window it covered. An exposure older than that request has been drawn by it.
  unsigned long paintedSerial = 0;
  gdi::Rect paintedArea;
};

struct X11Screen::State {
  Display* dpy = nullptr;
  int screen = 0;
  ::Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  bool ownColormap = false;
  GC gc = nullptr;
  Cursor arrow = 0;
  Atom atoms[kAtomCount] = {};

  // Pixels: the surface's 0x00RRGGBB words go to the server as they are when the
  // visual has that layout; else each pixel is converted.
  bool directPixels = false;
  int bitsPerPixel = 0;
  int hostByteOrder = LSBFirst;
  std::shared_ptr<SharedPixels> shared;  // null: no MIT-SHM

  bool randr = false;
  int randrEvent = 0;
  bool monitorsKnown = false;
  std::vector<MonitorInfo> monitors;

  std::map<HWND, XWin> windows;
  std::map<::Window, HWND> byId;
  std::deque<InputEvent> pending;  // read from the server, not yet handed out
  std::vector<HWND> order;         // every window, bottom to top, as last told
  std::vector<HWND> raised;        // the shown ones in the order last given to the server
  HWND focusWanted = 0;            // to be given the keyboard once it is mapped
  bool pointerGrabbed = false;     // while a pop-up menu shows

  XWin* find(HWND h) {
    auto it = windows.find(h);
    return it == windows.end() ? nullptr : &it->second;
  }
  XWin* findId(::Window id) {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : find(it->second);
  }

  void createWindow(XWin& w, const TopLevel& t);
  void setTitle(XWin& w, const std::string& title);
  void setIcon(XWin& w, const kernel::IconImage* icon);
  void setSizeHints(XWin& w);
  void updateMenuGrab();
  void applyStacking();
  void queryMonitors();
  bool hostMovesWindows();

  void putConverted(XWin& w, const gdi::Surface& s, const gdi::Rect& d);

  void useArrow();
  void readEvents();
  void translate(XEvent& ev);
  void push(const InputEvent& e) { pending.push_back(e); }
  void pushExposed(HWND h, const gdi::Rect& area);
  void pushConfigured(HWND h, const gdi::Rect& rect);
  void keyEvent(XKeyEvent& k, bool down);
};

// ---- opening ---------------------------------------------------------------------------

std::unique_ptr<X11Screen> X11Screen::Open(const char* displayName, std::string& error, bool sharedMemory) {
  const char* name = XDisplayName(displayName);
  Display* dpy = XOpenDisplay(displayName);
  if (!dpy) {
    if (!name || !*name) error = "tavrinel: no display to open (DISPLAY is not set)";
    else error = std::string("tavrinel: cannot open display \"") + name + "\"";
    return nullptr;
  }
  auto s = std::make_unique<State>();
  s->dpy = dpy;
  s->screen = DefaultScreen(dpy);
  s->root = RootWindow(dpy, s->screen);
  std::snprintf(brokenMessage, sizeof brokenMessage, "tavrinel: the connection to the X server on %s was broken\n",
                DisplayString(dpy));
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnIOError);

  // A TrueColor visual, 24 bits deep where there is one.
  XVisualInfo vi{};
  if (XMatchVisualInfo(dpy, s->screen, 24, TrueColor, &vi)) {
    s->visual = vi.visual;
    s->depth = 24;
  } else if (DefaultVisual(dpy, s->screen)->c_class == TrueColor) {
    s->visual = DefaultVisual(dpy, s->screen);
    s->depth = DefaultDepth(dpy, s->screen);
  } else {
    error = std::string("tavrinel: the display \"") + DisplayString(dpy) + "\" has no TrueColor visual";
    XCloseDisplay(dpy);
    return nullptr;
  }
  if (s->visual == DefaultVisual(dpy, s->screen)) {
    s->colormap = DefaultColormap(dpy, s->screen);
  } else {
    s->colormap = XCreateColormap(dpy, s->root, s->visual, AllocNone);
    s->ownColormap = true;
  }
  int formats = 0;
  if (XPixmapFormatValues* f = XListPixmapFormats(dpy, &formats)) {
    for (int i = 0; i < formats; ++i)
      if (f[i].depth == s->depth) s->bitsPerPixel = f[i].bits_per_pixel;
    XFree(f);
  }
  s->hostByteOrder = HostIsLittleEndian() ? LSBFirst : MSBFirst;
  s->directPixels = s->bitsPerPixel == 32 && s->visual->red_mask == 0xFF0000 && s->visual->green_mask == 0xFF00 &&
                    s->visual->blue_mask == 0xFF;
  // Shared memory only works with a server on this machine, which then has our byte order.
  if (sharedMemory && s->directPixels && XShmQueryExtension(dpy) && ImageByteOrder(dpy) == s->hostByteOrder)
    s->shared = std::make_shared<SharedPixels>(dpy);

  int randrError = 0, major = 0, minor = 0;
  if (XRRQueryExtension(dpy, &s->randrEvent, &randrError) && XRRQueryVersion(dpy, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 2))) {
    s->randr = true;
    XRRSelectInput(dpy, s->root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  }

  XInternAtoms(dpy, const_cast<char**>(kAtomNames), kAtomCount, False, s->atoms);
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(dpy, True, &detectable);  // a held key repeats as presses alone
  return std::unique_ptr<X11Screen>(new X11Screen(std::move(s)));
}

X11Screen::X11Screen(std::unique_ptr<State> state) : s_(std::move(state)) {}

X11Screen::~X11Screen() {
  for (auto& [h, w] : s_->windows) XDestroyWindow(s_->dpy, w.id);
  if (s_->shared) s_->shared->disconnect();
  if (s_->gc) XFreeGC(s_->dpy, s_->gc);
  if (s_->arrow) XFreeCursor(s_->dpy, s_->arrow);
  if (s_->ownColormap) XFreeColormap(s_->dpy, s_->colormap);
  XCloseDisplay(s_->dpy);
}

std::string X11Screen::displayName() const { return DisplayString(s_->dpy); }

unsigned long X11Screen::xWindowOf(HWND hwnd) const {
  auto it = s_->windows.find(hwnd);
  return it == s_->windows.end() ? 0 : it->second.id;
}

bool X11Screen::usesSharedMemory() const { return s_->shared && s_->shared->usable(); }

std::shared_ptr<gdi::PixelMemory> X11Screen::pixelMemory() {
  if (!usesSharedMemory()) return nullptr;
  return s_->shared;
}

// ---- the screen and its monitors --------------------------------------------------------

gdi::Rect X11Screen::screenRect() {
  return {0, 0, DisplayWidth(s_->dpy, s_->screen), DisplayHeight(s_->dpy, s_->screen)};
}

void X11Screen::State::queryMonitors() {
  monitorsKnown = true;
  monitors.clear();
  if (!randr) return;
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
  if (!res) return;
  RROutput primary = XRRGetOutputPrimary(dpy, root);
  for (int i = 0; i < res->noutput; ++i) {
    XRROutputInfo* out = XRRGetOutputInfo(dpy, res, res->outputs[i]);
    if (!out) continue;
    if (out->connection == RR_Connected && out->crtc) {
      if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, out->crtc)) {
        if (crtc->mode && crtc->width && crtc->height) {
          MonitorInfo m;
          m.rect = {crtc->x, crtc->y, crtc->x + static_cast<int>(crtc->width),
                    crtc->y + static_cast<int>(crtc->height)};
          m.widthMm = static_cast<int>(out->mm_width);
          m.heightMm = static_cast<int>(out->mm_height);
          m.rotated = (crtc->rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
          // Outputs that mirror one CRTC show one monitor: the first that knows its size counts.
          auto same =
              std::find_if(monitors.begin(), monitors.end(), [&](const MonitorInfo& o) { return o.rect == m.rect; });
          if (same != monitors.end()) {
            if (same->widthMm <= 0 || same->heightMm <= 0) *same = m;
          } else if (res->outputs[i] == primary) {
            monitors.insert(monitors.begin(), m);
          } else {
            monitors.push_back(m);
          }
        }
        XRRFreeCrtcInfo(crtc);
      }
    }
    XRRFreeOutputInfo(out);
  }
  XRRFreeScreenResources(res);
}

Metrics X11Screen::metricsAt(const gdi::Rect& where) {
  if (!s_->monitorsKnown) s_->queryMonitors();
  Metrics screenWide;
  screenWide.widthPixels = DisplayWidth(s_->dpy, s_->screen);
  screenWide.heightPixels = DisplayHeight(s_->dpy, s_->screen);
  screenWide.widthMm = DisplayWidthMM(s_->dpy, s_->screen);
  screenWide.heightMm = DisplayHeightMM(s_->dpy, s_->screen);
  return SelectMetrics(s_->monitors, screenWide, where);
}

// ---- windows ---------------------------------------------------------------------------

void X11Screen::State::createWindow(XWin& w, const TopLevel& t) {
  w.hwnd = t.hwnd;
  w.kind = t.kind;
  w.owner = t.owner;
  w.rect = t.rect;
  XSetWindowAttributes a{};
  a.background_pixmap = 0;  // None: what is not drawn yet stays as it was, no flash of a colour
  a.border_pixel = 0;
  a.colormap = colormap;
  a.bit_gravity = NorthWestGravity;  // growing keeps what is drawn; only the new part is exposed
  a.override_redirect = t.kind == WindowKind::Menu ? True : False;
  a.cursor = arrow;  // 0 (the parent's) until the pointer first comes: see useArrow
  a.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                 KeyPressMask | KeyReleaseMask | FocusChangeMask;
  gdi::Rect x = AsX(t.rect);
  w.configureSerial = NextRequest(dpy);
  w.id = XCreateWindow(
      dpy, root, x.left, x.top, static_cast<unsigned>(x.width()), static_cast<unsigned>(x.height()), 0, depth,
      InputOutput, visual,
      CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWOverrideRedirect | CWCursor | CWEventMask, &a);
  byId[w.id] = w.hwnd;
  if (!gc) {
    XGCValues v{};
    v.graphics_exposures = False;
    gc = XCreateGC(dpy, w.id, GCGraphicsExposures, &v);
  }

  XClassHint cls;
  cls.res_name = const_cast<char*>("tavrinel");
  cls.res_class = const_cast<char*>("tavrinel");
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMProperties(dpy, w.id, nullptr, nullptr, nullptr, 0, nullptr, &hints, &cls);
  setSizeHints(w);

  long pid = static_cast<long>(getpid());
  XChangeProperty(dpy, w.id, atoms[kNetWmPid], XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid),
                  1);
  // No title bar or border from the host: our own frame is drawn inside the window.
  long motif[5] = {kMotifDecorations, 0, 0, 0, 0};
  XChangeProperty(dpy, w.id, atoms[kMotifWmHints], atoms[kMotifWmHints], 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  Atom type = t.kind == WindowKind::Menu     ? atoms[kNetWmWindowTypePopupMenu]
              : t.kind == WindowKind::Dialog ? atoms[kNetWmWindowTypeDialog]
                                             : atoms[kNetWmWindowTypeNormal];
  XChangeProperty(dpy, w.id, atoms[kNetWmWindowType], XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  if (t.kind != WindowKind::Menu) XSetWMProtocols(dpy, w.id, &atoms[kWmDeleteWindow], 1);
  if (t.kind != WindowKind::Normal)
    if (XWin* o = find(t.owner)) XSetTransientForHint(dpy, w.id, o->id);
  setTitle(w, t.title);
  setIcon(w, t.icon);
}

void X11Screen::State::setTitle(XWin& w, const std::string& title) {
  w.title = title;
  auto text = reinterpret_cast<const unsigned char*>(title.data());
  int n = static_cast<int>(title.size());
  XChangeProperty(dpy, w.id, XA_WM_NAME, XA_STRING, 8, PropModeReplace, text, n);
  XChangeProperty(dpy, w.id, XA_WM_ICON_NAME, XA_STRING, 8, PropModeReplace, text, n);
  std::string utf8 = Latin1ToUtf8(title);
  auto u = reinterpret_cast<const unsigned char*>(utf8.data());
  int un = static_cast<int>(utf8.size());
  XChangeProperty(dpy, w.id, atoms[kNetWmName], atoms[kUtf8String], 8, PropModeReplace, u, un);
  XChangeProperty(dpy, w.id, atoms[kNetWmIconName], atoms[kUtf8String], 8, PropModeReplace, u, un);
}

void X11Screen::State::setIcon(XWin& w, const kernel::IconImage* icon) {
  w.icon = icon;
  std::vector<uint32_t> argb = icon ? IconToArgb(*icon) : std::vector<uint32_t>{};
  if (argb.empty()) {
    XDeleteProperty(dpy, w.id, atoms[kNetWmIcon]);
    return;
  }
  // Format 32 properties are passed as longs, whatever their size.
  std::vector<unsigned long> data;
  data.reserve(argb.size() + 2);
  data.push_back(static_cast<unsigned long>(icon->width));
  data.push_back(static_cast<unsigned long>(icon->height));
  for (uint32_t p : argb) data.push_back(p);
  XChangeProperty(dpy, w.id, atoms[kNetWmIcon], XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
}

void X11Screen::State::setSizeHints(XWin& w) {
  if (w.kind == WindowKind::Menu) return;
  XSizeHints* size = XAllocSizeHints();
  if (!size) return;
  gdi::Rect x = AsX(w.rect);
  // Placed where the window system puts it; a dialog keeps its size, an overlapped
  // window no smaller than our own frame lets it be dragged.
  size->flags = USPosition | USSize | PMinSize;
  size->x = x.left;
  size->y = x.top;
  size->width = x.width();
  size->height = x.height();
  if (w.kind == WindowKind::Dialog) {
    size->flags |= PMaxSize;
    size->min_width = size->max_width = x.width();
    size->min_height = size->max_height = x.height();
  } else {
    size->min_width = user::MinTrackWidth();
    size->min_height = user::MinTrackHeight();
  }
  XSetWMNormalHints(dpy, w.id, size);
  XFree(size);
}

void X11Screen::State::updateMenuGrab() {
  // While a pop-up menu shows, every press comes to us, so that one away from our
  // windows closes the menu. The grab is on the menu's owner, which outlives the menus.
  const XWin* menu = nullptr;
  for (auto& [h, w] : windows)
    if (w.kind == WindowKind::Menu && w.visible) menu = &w;
  if (menu && !pointerGrabbed) {
    XWin* owner = find(menu->owner);
    ::Window on = owner && owner->visible ? owner->id : menu->id;
    int r = XGrabPointer(dpy, on, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, 0, 0, CurrentTime);
    pointerGrabbed = r == GrabSuccess;
  } else if (!menu && pointerGrabbed) {
    XUngrabPointer(dpy, CurrentTime);
    pointerGrabbed = false;
  }
}

void X11Screen::windowChanged(const TopLevel& t) {
  State& s = *s_;
  XWin* w = s.find(t.hwnd);
  if (!w) {
    w = &s.windows[t.hwnd];
    s.createWindow(*w, t);
  }
  if (t.title != w->title) s.setTitle(*w, t.title);
  if (t.icon != w->icon) s.setIcon(*w, t.icon);
  if (t.rect != w->rect) {
    bool sized = t.rect.width() != w->rect.width() || t.rect.height() != w->rect.height();
    w->rect = t.rect;
    if (sized && w->kind == WindowKind::Dialog) s.setSizeHints(*w);
    gdi::Rect x = AsX(t.rect);
    w->configureSerial = NextRequest(s.dpy);
    XMoveResizeWindow(s.dpy, w->id, x.left, x.top, static_cast<unsigned>(x.width()), static_cast<unsigned>(x.height()));
  }
  if (t.visible != w->visible) {
    w->visible = t.visible;
    if (t.visible) {
      XMapWindow(s.dpy, w->id);
    } else {
      w->mapped = false;
      if (w->kind == WindowKind::Menu) XUnmapWindow(s.dpy, w->id);
      else XWithdrawWindow(s.dpy, w->id, s.screen);
      if (s.focusWanted == t.hwnd) s.focusWanted = 0;
    }
    // A window shown takes its place in our stacking, which may have been given while
    // it was hidden.
    if (t.visible) s.applyStacking();
    if (w->kind == WindowKind::Menu) s.updateMenuGrab();
  }
}

void X11Screen::windowDestroyed(HWND hwnd) {
  State& s = *s_;
  XWin* w = s.find(hwnd);
  if (!w) return;
  bool menu = w->kind == WindowKind::Menu && w->visible;
  XDestroyWindow(s.dpy, w->id);
  s.byId.erase(w->id);
  s.windows.erase(hwnd);
  if (s.focusWanted == hwnd) s.focusWanted = 0;
  // What was for that window alone goes with it; the pointer and the keys are placed by
  // their position and focus, whichever window the server gave them to.
  s.pending.erase(std::remove_if(s.pending.begin(), s.pending.end(),
                                 [&](const InputEvent& e) {
                                   return e.window == hwnd &&
                                          (e.kind == Kind::Exposed || e.kind == Kind::Configured ||
                                           e.kind == Kind::CloseRequest || e.kind == kFocusOutEvent);
                                 }),
                  s.pending.end());
  if (menu) s.updateMenuGrab();
}

void X11Screen::State::applyStacking() {
  std::vector<HWND> shown;
  for (HWND h : order)
    if (XWin* w = find(h); w && w->visible) shown.push_back(h);
  if (shown == raised) return;
  raised = shown;
  // Raised bottom to top, each request on its own: a window manager that keeps our
  // windows in frames of its own sees ordinary requests to raise them.
  for (HWND h : shown) XRaiseWindow(dpy, find(h)->id);
}

void X11Screen::restack(const std::vector<HWND>& stacking) {
  s_->order = stacking;
  s_->applyStacking();
}

void X11Screen::focusWindow(HWND hwnd) {
  State& s = *s_;
  XWin* w = s.find(hwnd);
  if (!w || w->kind == WindowKind::Menu || !w->visible) return;
  if (w->mapped) {
    XSetInputFocus(s.dpy, w->id, RevertToParent, CurrentTime);
    s.focusWanted = 0;
  } else {
    s.focusWanted = hwnd;
  }
}

bool X11Screen::State::hostMovesWindows() {
  // A window manager that runs says so on the root window and on a check window of its
  // own that names itself; the root's _NET_SUPPORTED may outlive one that has gone.
  auto windowProperty = [&](::Window on, Atom name, ::Window& out) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    trappedError = 0;
    bool ok =
        XGetWindowProperty(dpy, on, name, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        !trappedError && type == XA_WINDOW && format == 32 && count == 1;
    if (ok) out = *reinterpret_cast<::Window*>(data);
    if (data) XFree(data);
    return ok;
  };
  ::Window check = 0, self = 0;
  if (!windowProperty(root, atoms[kNetSupportingWmCheck], check) ||
      !windowProperty(check, atoms[kNetSupportingWmCheck], self) || self != check)
    return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(dpy, root, atoms[kNetSupported], 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_ATOM && format == 32) {
    auto list = reinterpret_cast<Atom*>(data);
    found = std::find(list, list + count, atoms[kNetWmMoveResize]) != list + count;
  }
  if (data) XFree(data);
  return found;
}

bool X11Screen::beginHostMoveSize(HWND hwnd, int hit, int x, int y) {
  State& s = *s_;
  XWin* w = s.find(hwnd);
  int direction = MoveResizeDirection(hit);
  if (!w || !w->mapped || w->kind == WindowKind::Menu || direction < 0 || !s.hostMovesWindows()) return false;
  // The window manager takes the pointer from here; our press's grab must go first.
  XUngrabPointer(s.dpy, CurrentTime);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w->id;
  e.xclient.message_type = s.atoms[kNetWmMoveResize];
  e.xclient.format = 32;
  e.xclient.data.l[0] = x;
  e.xclient.data.l[1] = y;
  e.xclient.data.l[2] = direction;
  e.xclient.data.l[3] = Button1;
  e.xclient.data.l[4] = 1;  // asked for by an ordinary application
  XSendEvent(s.dpy, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(s.dpy);
  return true;
}

// ---- pixels ----------------------------------------------------------------------------

void X11Screen::State::putConverted(XWin& w, const gdi::Surface& s, const gdi::Rect& d) {
  XImage* img = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(d.width()), static_cast<unsigned>(d.height()), 32, 0);
  if (!img) return;
  img->data = static_cast<char*>(std::malloc(static_cast<size_t>(img->bytes_per_line) * img->height));
  if (!img->data) {
    XDestroyImage(img);
    return;
  }
  for (int y = d.top; y < d.bottom; ++y) {
    for (int x = d.left; x < d.right; ++x) {
      gdi::Pixel p = s.at(x, y);
      unsigned long v = PlaceChannel((p >> 16) & 0xFF, visual->red_mask) |
                        PlaceChannel((p >> 8) & 0xFF, visual->green_mask) | PlaceChannel(p & 0xFF, visual->blue_mask);
      XPutPixel(img, x - d.left, y - d.top, v);
    }
  }
  XPutImage(dpy, w.id, gc, img, 0, 0, d.left, d.top, static_cast<unsigned>(d.width()),
            static_cast<unsigned>(d.height()));
  XDestroyImage(img);
}

void X11Screen::present(HWND hwnd, const gdi::Surface& surface, const gdi::Rect& dirty) {
  State& s = *s_;
  XWin* w = s.find(hwnd);
  // Sent as soon as the map is asked for: with no window manager the window is mapped
  // by then, and the picture comes without waiting for the server's exposure. Where a
  // window manager holds the map back, the server drops these pixels and the exposure
  // that follows the map brings them again.
  if (!w || !w->visible) return;
  const gdi::Rect& area = surface.area;
  gdi::Rect d = dirty.intersect(area);
  if (d.empty()) return;
  w->paintedSerial = NextRequest(s.dpy);
  w->paintedArea = d;
  int sx = d.left - area.left;
  auto width = static_cast<unsigned>(d.width());
  if (!s.directPixels) {
    s.putConverted(*w, surface, d);
    return;
  }
  auto* data = reinterpret_cast<char*>(const_cast<gdi::Pixel*>(surface.pixels.data()));
  auto areaWidth = static_cast<unsigned>(area.width()), areaHeight = static_cast<unsigned>(area.height());
  if (XShmSegmentInfo* segment = s.shared ? s.shared->segmentOf(surface.pixels.data()) : nullptr) {
    // The surface is in memory the server reads itself: one request, nothing copied.
    XImage* img = XShmCreateImage(s.dpy, s.visual, static_cast<unsigned>(s.depth), ZPixmap, data, segment,
                                  areaWidth, areaHeight);
    if (img) {
      XShmPutImage(s.dpy, w->id, s.gc, img, sx, d.top - area.top, d.left, d.top, width,
                   static_cast<unsigned>(d.height()), False);
      img->data = nullptr;
      XDestroyImage(img);
      s.shared->waitForServer();
      return;
    }
  }
  // The surface's own rows, sent as they are.
  XImage* img = XCreateImage(s.dpy, s.visual, static_cast<unsigned>(s.depth), ZPixmap, 0, data, areaWidth, areaHeight,
                             32, area.width() * 4);
  if (!img) return;
  img->byte_order = s.hostByteOrder;
  XPutImage(s.dpy, w->id, s.gc, img, sx, d.top - area.top, d.left, d.top, width, static_cast<unsigned>(d.height()));
  img->data = nullptr;
  XDestroyImage(img);
}

// ---- input -----------------------------------------------------------------------------

void X11Screen::State::pushExposed(HWND h, const gdi::Rect& area) {
  for (InputEvent& e : pending)
    if (e.kind == Kind::Exposed && e.window == h) {
      e.area = e.area.unite(area);
      return;
    }
  InputEvent e;
  e.kind = Kind::Exposed;
  e.window = h;
  e.area = area;
  push(e);
}

void X11Screen::State::pushConfigured(HWND h, const gdi::Rect& rect) {
  // Only the last place counts: a storm of moves or resizes is one change.
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [&](const InputEvent& e) { return e.kind == Kind::Configured && e.window == h; }),
                pending.end());
  InputEvent e;
  e.kind = Kind::Configured;
  e.window = h;
  e.rect = rect;
  push(e);
}

void X11Screen::State::keyEvent(XKeyEvent& k, bool down) {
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
  if (const XWin* w = findId(k.window)) e.window = w->hwnd;
  push(e);
}

void X11Screen::State::translate(XEvent& ev) {
  if (!arrow && (ev.type == MotionNotify || ev.type == ButtonPress)) useArrow();
  switch (ev.type) {
    case Expose: {
      const XExposeEvent& x = ev.xexpose;
      XWin* w = findId(x.window);
      if (!w) break;
      gdi::Rect area{x.x, x.y, x.x + x.width, x.y + x.height};
      // The first map's exposure, say, when the picture went out right behind the map.
      if (x.serial < w->paintedSerial && w->paintedArea.intersect(area) == area) break;
      pushExposed(w->hwnd, area);
      break;
    }
    case ConfigureNotify: {
      const XConfigureEvent& c = ev.xconfigure;
      XWin* w = findId(c.window);
      if (!w || c.event != c.window) break;
      // An answer to a request older than our latest is stale: the latest is on its way.
      if (c.serial < w->configureSerial) break;
      int x = c.x, y = c.y;
      if (!c.send_event && w->reparented) {
        // Relative to the window manager's frame: where that is on the screen.
        ::Window child = 0;
        XTranslateCoordinates(dpy, w->id, root, 0, 0, &x, &y, &child);
      }
      gdi::Rect r{x, y, x + c.width, y + c.height};
      if (r == AsX(w->rect)) break;
      w->rect = r;
      pushConfigured(w->hwnd, r);
      break;
    }
    case MapNotify:
      if (XWin* w = findId(ev.xmap.window)) {
        w->mapped = w->visible;
        if (focusWanted == w->hwnd && w->mapped) {
          XSetInputFocus(dpy, w->id, RevertToParent, CurrentTime);
          focusWanted = 0;
        }
      }
      break;
    case UnmapNotify:
      if (XWin* w = findId(ev.xunmap.window)) w->mapped = false;
      break;
    case ReparentNotify:
      if (XWin* w = findId(ev.xreparent.window)) w->reparented = ev.xreparent.parent != root;
      break;
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& b = ev.xbutton;
      if (b.button < Button1 || b.button > Button3) break;  // the wheel and extra buttons
      InputEvent e;
      e.kind = ev.type == ButtonPress ? Kind::ButtonDown : Kind::ButtonUp;
      e.x = b.x_root;
      e.y = b.y_root;
      e.button = static_cast<int>(b.button);
      e.shift = (b.state & ShiftMask) != 0;
      e.ctrl = (b.state & ControlMask) != 0;
      e.alt = (b.state & Mod1Mask) != 0;
      e.time = static_cast<DWORD>(b.time);
      if (const XWin* w = findId(b.window)) e.window = w->hwnd;
      push(e);
      break;
    }
    case MotionNotify: {
      const XMotionEvent& m = ev.xmotion;
      InputEvent e;
      e.kind = Kind::MouseMove;
      e.x = m.x_root;
      e.y = m.y_root;
      e.time = static_cast<DWORD>(m.time);
      if (const XWin* w = findId(m.window)) e.window = w->hwnd;
      // Only where the pointer is now matters.
      if (!pending.empty() && pending.back().kind == Kind::MouseMove) pending.back() = e;
      else push(e);
      break;
    }
    case KeyPress:
    case KeyRelease:
      keyEvent(ev.xkey, ev.type == KeyPress);
      break;
    case ClientMessage: {
      const XClientMessageEvent& c = ev.xclient;
      if (c.message_type == atoms[kWmProtocols] && c.format == 32 &&
          static_cast<Atom>(c.data.l[0]) == atoms[kWmDeleteWindow]) {
        if (XWin* w = findId(c.window)) {
          InputEvent e;
          e.kind = Kind::CloseRequest;
          e.window = w->hwnd;
          push(e);
        }
      }
      break;
    }
    case FocusOut: {
      const XFocusChangeEvent& f = ev.xfocus;
      if (f.mode == NotifyGrab || f.mode == NotifyUngrab || f.detail == NotifyInferior || f.detail == NotifyPointer)
        break;
      if (XWin* w = findId(f.window)) {
        InputEvent e;
        e.kind = kFocusOutEvent;
        e.window = w->hwnd;
        push(e);
      }
      break;
    }
    case MappingNotify:
      XRefreshKeyboardMapping(&ev.xmapping);
      break;
    default:
      if (randr && (ev.type == randrEvent + RRScreenChangeNotify || ev.type == randrEvent + RRNotify)) {
        XRRUpdateConfiguration(&ev);
        monitorsKnown = false;
      }
      break;
  }
}

// The arrow is made when the pointer first moves over one of our windows: it may come
// from a cursor theme on disk, and the server reads its cursor font, neither of which
// the first picture should wait for.
void X11Screen::State::useArrow() {
  arrow = LoadArrowCursor(dpy);
  for (auto& [h, w] : windows) XDefineCursor(dpy, w.id, arrow);
}

void X11Screen::State::readEvents() {
  // Everything that has arrived, without waiting for more.
  while (XEventsQueued(dpy, QueuedAfterReading) > 0) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    translate(ev);
  }
}

InputEvent X11Screen::waitForInput() {
  State& s = *s_;
  for (;;) {
    if (!s.pending.empty()) {
      InputEvent e = s.pending.front();
      s.pending.pop_front();
      return e;
    }
    XFlush(s.dpy);
    s.readEvents();
    if (!s.pending.empty()) continue;
    // Asleep until the server has something for us: no timeout, no polling.
    pollfd p{ConnectionNumber(s.dpy), POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    s.readEvents();
  }
}

bool X11Screen::pollInput(InputEvent& event) {
  State& s = *s_;
  XFlush(s.dpy);
  if (s.pending.empty()) s.readEvents();
  if (s.pending.empty()) return false;
  event = s.pending.front();
  s.pending.pop_front();
  return true;
}

}  // namespace screen
