#include "platform/screen/x11/x11_connection.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/sync.h>
#include <X11/extensions/Xrandr.h>

#include "platform/screen/x11/x11_owners.h"

namespace screen {

namespace {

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
    "_NET_WM_PING",
    "_NET_WM_SYNC_REQUEST",
    "_NET_WM_SYNC_REQUEST_COUNTER",
    "_NET_STARTUP_ID",
    "_NET_STARTUP_INFO_BEGIN",
    "_NET_STARTUP_INFO",
};

bool HostIsLittleEndian() { return std::endian::native == std::endian::little; }

}  // namespace

void ClearXError() { trappedError = 0; }
int LastXError() { return trappedError; }

std::optional<Property> ReadProperty(Display* dpy, ::Window window, Atom name, Atom type, long maxItems) {
  Property p;
  unsigned long count = 0, after = 0;
  unsigned char* raw = nullptr;
  ClearXError();
  int r = XGetWindowProperty(dpy, window, name, 0, maxItems, False, type, &p.type, &p.format, &count, &after, &raw);
  XMemory<unsigned char> data(raw);
  if (r != Success || LastXError() || !data || (type != AnyPropertyType && p.type != type)) return std::nullopt;
  if (p.format == 32) {
    auto* items = reinterpret_cast<long*>(data.get());
    p.items.assign(items, items + count);
  } else if (p.format == 8) {
    p.bytes.assign(reinterpret_cast<char*>(data.get()), count);
  }
  return p;
}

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
  c->screen = DefaultScreen(dpy);
  c->root = RootWindow(dpy, c->screen);
  std::snprintf(brokenMessage, sizeof brokenMessage, "tavrinel: the connection to the X server on %s was broken\n",
                DisplayString(dpy));
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnIOError);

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
  // Shared memory only works with a server on this machine, which then has our byte order.
  if (sharedMemory && c->directPixels && XShmQueryExtension(dpy) && ImageByteOrder(dpy) == c->hostByteOrder)
    c->shared = std::make_shared<SharedPixels>(dpy);

  int randrError = 0, major = 0, minor = 0;
  if (XRRQueryExtension(dpy, &c->randrEvent, &randrError) && XRRQueryVersion(dpy, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 2))) {
    c->randr = true;
    XRRSelectInput(dpy, c->root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  }

  int syncEvent = 0, syncError = 0, syncMajor = 0, syncMinor = 0;
  c->sync = XSyncQueryExtension(dpy, &syncEvent, &syncError) && XSyncInitialize(dpy, &syncMajor, &syncMinor);

  // Ours to end once our first window shows; not handed on to anything we start.
  if (const char* id = std::getenv("DESKTOP_STARTUP_ID"); id && *id) c->startupId = id;
  unsetenv("DESKTOP_STARTUP_ID");

  XInternAtoms(dpy, const_cast<char**>(kAtomNames), kAtomCount, False, c->atoms);
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(dpy, True, &detectable);  // a held key repeats as presses alone
  // A window manager that starts or ends sets the root's properties; a monitor that a
  // desktop defines or deletes is told of by the root's ConfigureNotify alone.
  XSelectInput(dpy, c->root, PropertyChangeMask | StructureNotifyMask);
  c->readManager();
  return c;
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
  // A window manager that runs says so on the root window and on a check window of its
  // own that names itself; the root's _NET_SUPPORTED may outlive one that has gone.
  managerCheck = 0;
  managerSupported.clear();
  auto check = ReadProperty(dpy, root, atom(kNetSupportingWmCheck), XA_WINDOW, 1);
  if (!check || check->format != 32 || check->items.size() != 1) return;
  auto window = static_cast<::Window>(check->items[0]);
  auto self = ReadProperty(dpy, window, atom(kNetSupportingWmCheck), XA_WINDOW, 1);
  if (!self || self->format != 32 || self->items.size() != 1 || static_cast<::Window>(self->items[0]) != window)
    return;
  managerCheck = window;
  // Told when the check window goes, as it does when its manager ends.
  XSelectInput(dpy, managerCheck, StructureNotifyMask);
  if (auto supported = ReadProperty(dpy, root, atom(kNetSupported), XA_ATOM, 4096); supported && supported->format == 32)
    for (long a : supported->items) managerSupported.push_back(static_cast<Atom>(a));
}

bool Connection::managerSupports(AtomIndex what) const {
  return managerCheck &&
         std::find(managerSupported.begin(), managerSupported.end(), atom(what)) != managerSupported.end();
}

bool Connection::managerChangedBy(const XEvent& ev) const {
  if (ev.type == PropertyNotify && ev.xproperty.window == root)
    return ev.xproperty.atom == atom(kNetSupportingWmCheck) || ev.xproperty.atom == atom(kNetSupported);
  return ev.type == DestroyNotify && managerCheck && ev.xdestroywindow.window == managerCheck;
}

}  // namespace screen
