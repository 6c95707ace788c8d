#include "platform/screen/x11/x11_window.h"

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <iterator>

#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <xcb/sync.h>

#include "platform/screen/title_text.h"
#include "platform/screen/x11/x11_hints.h"
#include "platform/screen/x11/x11_owners.h"
#include "platform/screen/x11/x11_screen.h"

namespace screen {

namespace {

void SetCardinals(Connection& c, ::Window id, Atom name, Atom type, const long* values, int n) {
  XChangeProperty(c.dpy, id, name, type, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(values), n);
}

}  // namespace

void CreateXWindow(Connection& c, XWin& w, const TopLevel& t, ::Window ownerId, Cursor cursor) {
  w.hwnd = t.hwnd;
  w.kind = t.kind;
  w.owner = t.owner;
  w.rect = t.rect;
  w.cursor = cursor;
  XSetWindowAttributes a{};
  a.background_pixmap = 0;  // None: what is not drawn yet stays as it was, no flash of a colour
  a.border_pixel = 0;
  a.colormap = c.colormap;
  a.bit_gravity = NorthWestGravity;  // growing keeps what is drawn; only the new part is exposed
  a.override_redirect = t.kind == WindowKind::Menu ? True : False;
  a.cursor = cursor;  // 0: the parent's
  a.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                 KeyPressMask | KeyReleaseMask | FocusChangeMask;
  gdi::Rect x = AsX(t.rect);
  w.configureSerial = NextRequest(c.dpy);
  w.id = XCreateWindow(
      c.dpy, c.root, x.left, x.top, static_cast<unsigned>(x.width()), static_cast<unsigned>(x.height()), 0, c.depth,
      InputOutput, c.visual,
      CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWOverrideRedirect | CWCursor | CWEventMask, &a);

  XClassHint cls;
  cls.res_name = const_cast<char*>("tavrinel");
  cls.res_class = const_cast<char*>("tavrinel");
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  // What XSetWMProperties writes, but for its own question for WM_LOCALE_NAME's atom,
  // a wait for the server's answer: ours was interned with the others.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0 && *host)
    XChangeProperty(c.dpy, w.id, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(host), static_cast<int>(std::strlen(host)));
  XSetWMHints(c.dpy, w.id, &hints);
  XSetClassHint(c.dpy, w.id, &cls);
  if (const char* locale = std::setlocale(LC_CTYPE, nullptr))
    XChangeProperty(c.dpy, w.id, c.atom(kWmLocaleName), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(locale), static_cast<int>(std::strlen(locale)));
  SetNormalHints(c, w, t);

  long pid = static_cast<long>(getpid());
  SetCardinals(c, w.id, c.atom(kNetWmPid), XA_CARDINAL, &pid, 1);
  MotifHints m = MotifHintsFor(t);
  long motif[5] = {m.flags, m.functions, m.decorations, m.inputMode, m.status};
  SetCardinals(c, w.id, c.atom(kMotifWmHints), c.atom(kMotifWmHints), motif, 5);
  auto type = static_cast<long>(t.kind == WindowKind::Menu     ? c.atom(kNetWmWindowTypePopupMenu)
                                : t.kind == WindowKind::Dialog ? c.atom(kNetWmWindowTypeDialog)
                                                               : c.atom(kNetWmWindowTypeNormal));
  SetCardinals(c, w.id, c.atom(kNetWmWindowType), XA_ATOM, &type, 1);
  if (t.kind != WindowKind::Menu) {
    // Closing, answering the manager's pings, and drawing each size before the manager
    // shows it (a counter that says which request was last drawn).
    Atom protocols[3] = {c.atom(kWmDeleteWindow), c.atom(kNetWmPing), c.atom(kNetWmSyncRequest)};
    int count = 2;
    if (c.sync) {
      // Through xcb: Xlib's own calls would first ask the server about the extension.
      auto counter = static_cast<xcb_sync_counter_t>(xcb_generate_id(c.xcb));
      xcb_sync_create_counter(c.xcb, counter, xcb_sync_int64_t{0, 0});
      w.syncCounter = counter;
      auto value = static_cast<long>(w.syncCounter);
      SetCardinals(c, w.id, c.atom(kNetWmSyncRequestCounter), XA_CARDINAL, &value, 1);
      count = 3;
    }
    // Written as XSetWMProtocols would, without its question for WM_PROTOCOLS's atom.
    XChangeProperty(c.dpy, w.id, c.atom(kWmProtocols), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(protocols), count);
  }
  // The launcher's startup, which the manager may use to place and focus the window.
  if (t.kind == WindowKind::Normal && !c.startupId.empty()) {
    auto id = reinterpret_cast<const unsigned char*>(c.startupId.data());
    XChangeProperty(c.dpy, w.id, c.atom(kNetStartupId), c.atom(kUtf8String), 8, PropModeReplace, id,
                    static_cast<int>(c.startupId.size()));
  }
  if (t.kind != WindowKind::Normal && ownerId) XSetTransientForHint(c.dpy, w.id, ownerId);
  SetIcon(c, w, t.icon);
  w.modal = t.modal;  // _NET_WM_STATE is written when the window is mapped
}

void DestroyXWindow(Connection& c, XWin& w) {
  if (w.syncCounter) xcb_sync_destroy_counter(c.xcb, static_cast<xcb_sync_counter_t>(w.syncCounter));
  w.syncCounter = 0;
  XDestroyWindow(c.dpy, w.id);
}

void SetStates(Connection& c, const XWin& w) {
  if (w.kind == WindowKind::Menu) return;
  NetWmStates s = NetWmStatesFor(w.kind, w.modal);
  long states[3];
  int n = 0;
  if (s.modal) states[n++] = static_cast<long>(c.atom(kNetWmStateModal));
  if (s.skipTaskbar) states[n++] = static_cast<long>(c.atom(kNetWmStateSkipTaskbar));
  if (s.skipPager) states[n++] = static_cast<long>(c.atom(kNetWmStateSkipPager));
  if (n) SetCardinals(c, w.id, c.atom(kNetWmState), XA_ATOM, states, n);
  else XDeleteProperty(c.dpy, w.id, c.atom(kNetWmState));
}

void SetModal(Connection& c, XWin& w, bool modal) {
  if (modal == w.modal) return;
  w.modal = modal;
  if (!w.visible) return;  // the map writes it
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w.id;
  e.xclient.message_type = c.atom(kNetWmState);
  e.xclient.format = 32;
  e.xclient.data.l[0] = modal ? 1 : 0;  // add or remove
  e.xclient.data.l[1] = static_cast<long>(c.atom(kNetWmStateModal));
  e.xclient.data.l[3] = 1;  // asked for by an ordinary application
  XSendEvent(c.dpy, c.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void SetTitle(Connection& c, XWin& w, const std::string& title) {
  w.title = title;
  auto text = reinterpret_cast<const unsigned char*>(title.data());
  int n = static_cast<int>(title.size());
  XChangeProperty(c.dpy, w.id, XA_WM_NAME, XA_STRING, 8, PropModeReplace, text, n);
  XChangeProperty(c.dpy, w.id, XA_WM_ICON_NAME, XA_STRING, 8, PropModeReplace, text, n);
  std::string utf8 = Latin1ToUtf8(title);
  auto u = reinterpret_cast<const unsigned char*>(utf8.data());
  int un = static_cast<int>(utf8.size());
  XChangeProperty(c.dpy, w.id, c.atom(kNetWmName), c.atom(kUtf8String), 8, PropModeReplace, u, un);
  XChangeProperty(c.dpy, w.id, c.atom(kNetWmIconName), c.atom(kUtf8String), 8, PropModeReplace, u, un);
}

void SetIcon(Connection& c, XWin& w, const kernel::IconImage* icon) {
  w.icon = icon;
  w.iconSizesSent = 0;
  if (!icon || IconToArgb(*icon).empty()) {
    XDeleteProperty(c.dpy, w.id, c.atom(kNetWmIcon));
    return;
  }
  // The small sizes now, for the manager's title bar and task list; the large ones are
  // most of the bytes and wait for the first picture (SendRestOfIcon).
  SendIconSizes(c, w, kIconSizesBeforePaint);
}

bool SendRestOfIcon(Connection& c, XWin& w) {
  if (!w.icon || w.iconSizesSent == 0 || w.iconSizesSent >= std::size(kDesktopIconSizes)) return false;
  SendIconSizes(c, w, std::size(kDesktopIconSizes));
  return true;
}

void SendIconSizes(Connection& c, XWin& w, size_t upTo) {
  std::vector<uint32_t> argb = IconToArgb(*w.icon);
  // The picture in every size the desktop asks for, so that none is blurred by scaling.
  // Each size is scaled straight into the 32-bit items that go to the server (through
  // xcb: Xlib would want the items as longs, twice the bytes), a band of rows at a time
  // into one small buffer: the largest size whole would be a quarter of a megabyte,
  // which, once freed, leaves the allocator keeping that much more of every copy's heap.
  // The server copies the whole property at each append, so the bands are few.
  constexpr size_t kBandItems = 16384;  // 64 kB
  const size_t mostRequest = xcb_get_maximum_request_length(c.xcb) - 8;  // less the request's own words
  const size_t mostItems = std::min<size_t>(kBandItems, mostRequest);
  uint8_t mode = w.iconSizesSent == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND;
  std::vector<uint32_t> items;
  auto append = [&](size_t n) {
    xcb_change_property(c.xcb, mode, static_cast<xcb_window_t>(w.id), static_cast<xcb_atom_t>(c.atom(kNetWmIcon)),
                        XCB_ATOM_CARDINAL, 32, static_cast<uint32_t>(n), items.data());
    mode = XCB_PROP_MODE_APPEND;
  };
  for (; w.iconSizesSent < upTo && w.iconSizesSent < std::size(kDesktopIconSizes); ++w.iconSizesSent) {
    const int size = kDesktopIconSizes[w.iconSizesSent];
    const int bandRows = std::max<int>(1, static_cast<int>((mostItems - 2) / static_cast<size_t>(size)));
    items.resize(std::min<size_t>(mostItems, 2 + static_cast<size_t>(std::min(bandRows, size)) * size));
    items[0] = static_cast<uint32_t>(size);
    items[1] = static_cast<uint32_t>(size);
    size_t head = 2;  // the first band follows the width and height
    for (int row = 0; row < size; row += bandRows) {
      const int rows = std::min(bandRows, size - row);
      ScaleArgbRowsInto(argb.data(), w.icon->width, w.icon->height, size, row, rows, items.data() + head);
      append(head + static_cast<size_t>(rows) * size);
      head = 0;
    }
  }
}

void SetNormalHints(Connection& c, const XWin& w, const TopLevel& t) {
  if (w.kind == WindowKind::Menu) return;
  NormalHints h = NormalHintsFor(t);
  XMemory<XSizeHints> size{XAllocSizeHints()};
  if (!size) return;
  // Static gravity: the place we ask for (a window placed by default asks for none) is where our own window goes, not the frame a
  // manager may put round it (without it, twm puts the frame there and our window a
  // title bar lower than the window system thinks it is).
  size->flags = (h.userPlaced ? USPosition | USSize : PSize) | PMinSize | PWinGravity;
  size->win_gravity = StaticGravity;
  size->x = h.rect.left;
  size->y = h.rect.top;
  size->width = h.rect.width();
  size->height = h.rect.height();
  size->min_width = h.minWidth;
  size->min_height = h.minHeight;
  if (h.fixedSize) {
    size->flags |= PMaxSize;
    size->max_width = h.minWidth;
    size->max_height = h.minHeight;
  }
  XSetWMNormalHints(c.dpy, w.id, size.get());
}

TopLevelsQuery AskTopLevels(Connection& c) { return {xcb_query_tree(c.xcb, static_cast<xcb_window_t>(c.root))}; }

std::optional<std::pair<int, int>> NewestTopLevelOfOurs(Connection& c, const TopLevelsQuery& asked) {
  XcbReply<xcb_query_tree_reply_t> tree = TakeReply(c.xcb, asked.tree, xcb_query_tree_reply);
  if (!tree) return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  struct Asked {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_get_property_cookie_t cls, transientFor;
  };
  std::vector<Asked> about;
  about.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    about.push_back({xcb_get_window_attributes(c.xcb, children[i]), xcb_get_geometry(c.xcb, children[i]),
                     AskProperty(c.xcb, children[i], XA_WM_CLASS, XA_STRING, 1024),
                     AskProperty(c.xcb, children[i], XA_WM_TRANSIENT_FOR, XA_WINDOW, 1)});
  // Every answer is read, the topmost window first, so that none is left waiting.
  std::optional<std::pair<int, int>> found;
  for (int i = count; i-- > 0;) {
    auto attributes = TakeReply(c.xcb, about[i].attributes, xcb_get_window_attributes_reply);
    auto geometry = TakeReply(c.xcb, about[i].geometry, xcb_get_geometry_reply);
    auto cls = TakeProperty(c.xcb, about[i].cls, XA_STRING);
    auto transientFor = TakeProperty(c.xcb, about[i].transientFor, XA_WINDOW);
    if (found || !attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes->override_redirect)
      continue;
    // WM_CLASS: the instance's name, then the class, each ended by a NUL.
    if (!cls || cls->format != 8) continue;
    size_t nameEnd = cls->bytes.find('\0');
    if (nameEnd == std::string::npos) continue;
    std::string klass = cls->bytes.substr(nameEnd + 1);
    klass = klass.substr(0, klass.find('\0'));
    bool transient = transientFor && transientFor->format == 32 && !transientFor->items.empty();
    if (klass != "tavrinel" || transient) continue;
    found = std::make_pair(static_cast<int>(geometry->x), static_cast<int>(geometry->y));
  }
  return found;
}

}  // namespace screen
