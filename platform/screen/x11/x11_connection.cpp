#include "platform/screen/x11/x11_connection.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/sync.h>

#include "platform/screen/x11/x11_monitors.h"
#include "platform/screen/x11/x11_owners.h"
#include "platform/screen/x11/x11_randr_events.h"

namespace screen {

namespace {

char brokenMessage[160] = "tavrinel: the connection to the X server was broken\n";

// Protocol errors are ignored: a window that went away between two requests is no
// reason to stop, and the requests whose failure matters are checked through xcb.
int OnXError(Display*, XErrorEvent*) { return 0; }

[[noreturn]] int OnIOError(Display*) {
  // Nothing more can be shown or read: end at once, with one line to say why.
  ssize_t ignored = write(STDERR_FILENO, brokenMessage, std::strlen(brokenMessage));
  (void)ignored;
  _exit(1);
}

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
    "_NET_WM_STATE",
    "_NET_WM_STATE_MODAL",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_PING",
    "_NET_WM_SYNC_REQUEST",
    "_NET_WM_SYNC_REQUEST_COUNTER",
    "_NET_STARTUP_ID",
    "_NET_STARTUP_INFO_BEGIN",
    "_NET_STARTUP_INFO",
    "WM_LOCALE_NAME",
};

bool HostIsLittleEndian() { return std::endian::native == std::endian::little; }

}  // namespace

xcb_get_property_cookie_t AskProperty(xcb_connection_t* c, ::Window window, Atom name, Atom type, long maxItems) {
  return xcb_get_property(c, 0, static_cast<xcb_window_t>(window), static_cast<xcb_atom_t>(name),
                          static_cast<xcb_atom_t>(type), 0, static_cast<uint32_t>(maxItems));
}

std::optional<Property> TakeProperty(xcb_connection_t* c, xcb_get_property_cookie_t asked, Atom type) {
  XcbReply<xcb_get_property_reply_t> reply = TakeReply(c, asked, xcb_get_property_reply);
  if (!reply || reply->type == XCB_NONE || (type != AnyPropertyType && reply->type != type)) return std::nullopt;
  Property p;
  p.type = reply->type;
  p.format = reply->format;
  const int length = xcb_get_property_value_length(reply.get());
  const void* value = xcb_get_property_value(reply.get());
  if (p.format == 32) {
    const auto* items = static_cast<const uint32_t*>(value);
    p.items.assign(items, items + length / 4);
  } else if (p.format == 8) {
    p.bytes.assign(static_cast<const char*>(value), static_cast<size_t>(length));
  }
  return p;
}

struct ManagerQuery {
  xcb_get_property_cookie_t check{};
  bool checked = false;  // the check window is known: its own property and the root's list are asked
  ::Window window = 0;
  xcb_get_property_cookie_t self{}, supported{};
};

std::unique_ptr<Connection> Connection::Open(const char* displayName, std::string& error, bool sharedMemory) {
  const char* name = XDisplayName(displayName);
  Display* dpy = XOpenDisplay(displayName);
  if (!dpy) {
    if (!name || !*name) error = "tavrinel: no display to open (DISPLAY is not set)";
    else error = std::string("tavrinel: cannot open display \"") + name + "\"";
    return nullptr;
  }
  auto c = std::make_unique<Connection>();
  c->dpy = dpy;
  c->xcb = XGetXCBConnection(dpy);
  c->screen = DefaultScreen(dpy);
  c->root = RootWindow(dpy, c->screen);
  std::snprintf(brokenMessage, sizeof brokenMessage, "tavrinel: the connection to the X server on %s was broken\n",
                DisplayString(dpy));
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnIOError);
  // A window manager that starts or ends sets the root's properties; a monitor that a
  // desktop defines or deletes is told of by the root's ConfigureNotify alone.
  XSelectInput(dpy, c->root, PropertyChangeMask | StructureNotifyMask);

  // A TrueColor visual, 24 bits deep where there is one.
  XVisualInfo vi{};
  if (XMatchVisualInfo(dpy, c->screen, 24, TrueColor, &vi)) {
    c->visual = vi.visual;
    c->depth = 24;
  } else if (DefaultVisual(dpy, c->screen)->c_class == TrueColor) {
    c->visual = DefaultVisual(dpy, c->screen);
    c->depth = DefaultDepth(dpy, c->screen);
  } else {
    error = std::string("tavrinel: the display \"") + DisplayString(dpy) + "\" has no TrueColor visual";
    return nullptr;  // the destructor closes the display
  }
  if (c->visual == DefaultVisual(dpy, c->screen)) {
    c->colormap = DefaultColormap(dpy, c->screen);
  } else {
    c->colormap = XCreateColormap(dpy, c->root, c->visual, AllocNone);
    c->ownColormap = true;
  }
  int formats = 0;
  if (XMemory<XPixmapFormatValues> f{XListPixmapFormats(dpy, &formats)}) {
    for (int i = 0; i < formats; ++i)
      if (f.get()[i].depth == c->depth) c->bitsPerPixel = f.get()[i].bits_per_pixel;
  }
  c->hostByteOrder = HostIsLittleEndian() ? LSBFirst : MSBFirst;
  // Our pixels' top byte is unused and holds anything: only a depth of 24 ignores it.
  c->directPixels = c->depth == 24 && c->bitsPerPixel == 32 && c->visual->red_mask == 0xFF0000 && c->visual->green_mask == 0xFF00 &&
                    c->visual->blue_mask == 0xFF;
  c->wantShared = sharedMemory;

  c->askStart();
  // Ours to end once our first window shows; not handed on to anything we start.
  if (const char* id = std::getenv("DESKTOP_STARTUP_ID"); id && *id) c->startupId = id;
  unsetenv("DESKTOP_STARTUP_ID");
  return c;
}

// What the start needs to know goes out in three rounds, each asking all it can once
// the answers it depends on are in, through xcb, whose answers are read when wanted
// (each of Xlib's own requests would wait for its answer at once). The first goes out
// while connecting and is answered while the program meets its other copies; the
// second once the screen is first asked something (the density, before the first
// window is made), and the third when the first window is placed, whose answers are
// read when they are first needed.
void Connection::askStart() {
  // Round one: the atoms and the extensions.
  xcb_prefetch_extension_data(xcb, &xcb_randr_id);
  xcb_prefetch_extension_data(xcb, &xcb_shm_id);
  xcb_prefetch_extension_data(xcb, &xcb_sync_id);
  for (int i = 0; i < kAtomCount; ++i) {
    const char* name = kAtomNames[i];
    atomsAsked[i] = xcb_intern_atom(xcb, 0, static_cast<uint16_t>(std::strlen(name)), name);
  }
  xcb_flush(xcb);
  startRound = 1;
}

void Connection::advanceStart() {
  if (startRound != 1) return;
  startRound = 2;
  for (int i = 0; i < kAtomCount; ++i)
    if (auto a = TakeReply(xcb, atomsAsked[i], xcb_intern_atom_reply)) atoms[i] = a->atom;

  // Round two: the versions, who manages the windows, and the monitors. The monitors
  // are asked before RandR's version is known (the server takes the version first, as
  // it takes requests in order): a server older than 1.5 answers the list of monitors
  // with an error, one older than 1.2 the rest too, and those answers are dropped.
  randrExtension = xcb_get_extension_data(xcb, &xcb_randr_id);
  const xcb_query_extension_reply_t* syncExtension = xcb_get_extension_data(xcb, &xcb_sync_id);
  const xcb_query_extension_reply_t* shmExtension = xcb_get_extension_data(xcb, &xcb_shm_id);
  hasRandr = randrExtension && randrExtension->present;
  hasSync = syncExtension && syncExtension->present;
  // Shared memory only works with a server on this machine, which then has our byte order.
  wantShared = wantShared && directPixels && shmExtension && shmExtension->present &&
               ImageByteOrder(dpy) == hostByteOrder;
  if (hasRandr) {
    randrVersion = xcb_randr_query_version(xcb, 1, 5);
    // Told of every change after this, so that none falls between the question and us.
    xcb_randr_select_input(xcb, static_cast<xcb_window_t>(root),
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    startMonitors = AskMonitorsBeforeVersion(*this);
  }
  if (hasSync) syncVersion = xcb_sync_initialize(xcb, 3, 1);
  if (wantShared) shmVersion = xcb_shm_query_version(xcb);
  askManager();
  // The pointer and the root's windows, for the first window's default place.
  startPointer = xcb_query_pointer(xcb, static_cast<xcb_window_t>(root));
  startTree = xcb_query_tree(xcb, static_cast<xcb_window_t>(root));
  xcb_flush(xcb);
}

void Connection::finishStart() {
  if (startRound == 3) return;
  advanceStart();
  startRound = 3;
  if (hasRandr) {
    if (auto v = TakeReply(xcb, randrVersion, xcb_randr_query_version_reply)) {
      randr = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2);
      randr15 = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5);
    }
    KeepMonitorsAnswered(*this, startMonitors);
  }
  if (hasSync)
    if (auto v = TakeReply(xcb, syncVersion, xcb_sync_initialize_reply)) sync = v->major_version == 3;
  if (wantShared && TakeReply(xcb, shmVersion, xcb_shm_query_version_reply))
    shared = std::shared_ptr<SharedPixels>(new SharedPixels(dpy));  // see AskMonitors
  // Xlib reads RandR's events only once told how.
  if (randr) {
    randrEvent = randrExtension->first_event;
    KeepRandrEvents(dpy, randrEvent);
  }

  // Round three: each monitor's outputs and CRTCs and the manager's own word; read when
  // the first window is placed.
  askManagerDetails();
  if (startMonitors) AskMonitorDetails(*this, *startMonitors);
  xcb_flush(xcb);
}

Connection::~Connection() {
  if (shared) shared->disconnect();
  if (gc) XFreeGC(dpy, gc);
  if (ownColormap) XFreeColormap(dpy, colormap);
  XCloseDisplay(dpy);
}

GC Connection::gcFor(::Window window) {
  if (!gc) {
    XGCValues v{};
    v.graphics_exposures = False;
    gc = XCreateGC(dpy, window, GCGraphicsExposures, &v);
  }
  return gc;
}

void Connection::readManager() {
  askManager();
  askManagerDetails();
  takeManager();
}

void Connection::askManager() {
  // A window manager that runs says so on the root window and on a check window of its
  // own that names itself; the root's _NET_SUPPORTED may outlive one that has gone.
  managerAsked = std::shared_ptr<ManagerQuery>(new ManagerQuery);  // see AskMonitors
  managerAsked->check = AskProperty(xcb, root, atom(kNetSupportingWmCheck), XA_WINDOW, 1);
}

void Connection::askManagerDetails() {
  if (!managerAsked || managerAsked->checked) return;
  ManagerQuery& q = *managerAsked;
  q.checked = true;
  auto check = TakeProperty(xcb, q.check, XA_WINDOW);
  if (!check || check->format != 32 || check->items.size() != 1) return;
  q.window = static_cast<::Window>(check->items[0]);
  q.self = AskProperty(xcb, q.window, atom(kNetSupportingWmCheck), XA_WINDOW, 1);
  q.supported = AskProperty(xcb, root, atom(kNetSupported), XA_ATOM, 4096);
}

void Connection::takeManager() {
  managerCheck = 0;
  managerSupported.clear();
  if (!managerAsked) return;
  askManagerDetails();
  std::shared_ptr<ManagerQuery> q = std::move(managerAsked);
  if (!q->window) return;
  auto self = TakeProperty(xcb, q->self, XA_WINDOW);
  auto supported = TakeProperty(xcb, q->supported, XA_ATOM);
  if (!self || self->format != 32 || self->items.size() != 1 || static_cast<::Window>(self->items[0]) != q->window)
    return;
  managerCheck = q->window;
  // Told when the check window goes, as it does when its manager ends.
  XSelectInput(dpy, managerCheck, StructureNotifyMask);
  if (supported && supported->format == 32)
    for (long a : supported->items) managerSupported.push_back(static_cast<Atom>(a));
}

void Connection::askDetectableRepeat() {
  if (repeatAsked) return;
  repeatAsked = true;
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(dpy, True, &detectable);
}

void Connection::settleManager() {
  if (managerAsked) takeManager();
}

bool Connection::managerSupports(AtomIndex what) {
  settleManager();
  return managerCheck &&
         std::find(managerSupported.begin(), managerSupported.end(), atom(what)) != managerSupported.end();
}

bool Connection::managerChangedBy(const XEvent& ev) {
  settleManager();  // told of a manager's going only once its check window is known
  if (ev.type == PropertyNotify && ev.xproperty.window == root)
    return ev.xproperty.atom == atom(kNetSupportingWmCheck) || ev.xproperty.atom == atom(kNetSupported);
  return ev.type == DestroyNotify && managerCheck && ev.xdestroywindow.window == managerCheck;
}

}  // namespace screen
