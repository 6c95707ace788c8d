// The connection to the X server and what it offers us: the visual and pixel layout
// we draw with, the atoms we name, the extensions (MIT-SHM, RandR), and what the
// window manager that runs says it supports.
#ifndef TAVRINEL_SCREEN_X11_CONNECTION_H
#define TAVRINEL_SCREEN_X11_CONNECTION_H

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Before the X headers, whose macros (None, FocusOut ...) would meet its names.
#include "platform/screen/screen_backend.h"

#include <X11/Xlib.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>

#include "platform/screen/x11/x11_shared_pixels.h"

namespace screen {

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
  kNetWmState,
  kNetWmStateModal,
  kNetWmStateSkipTaskbar,
  kNetWmStateSkipPager,
  kNetWmPing,
  kNetWmSyncRequest,
  kNetWmSyncRequestCounter,
  kNetStartupId,
  kNetStartupInfoBegin,
  kNetStartupInfo,
  kWmLocaleName,  // written by us, as XSetWMProperties would, which would ask for it
  kAtomCount
};

// An answer that xcb allocated, freed with it; null when the server answered with an
// error (which is dropped) or the connection broke.
struct XcbFree {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

template <typename Reply, typename Cookie>
XcbReply<Reply> TakeReply(xcb_connection_t* c, Cookie cookie, Reply* (*take)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
  xcb_generic_error_t* error = nullptr;
  XcbReply<Reply> reply{take(c, cookie, &error)};
  std::free(error);
  return reply;
}

// A window property as the server gave it; nothing when the window or the property
// is not there. Asked for first and read later, so that other questions share the wait.
struct Property {
  Atom type = 0;
  int format = 0;
  std::vector<long> items;  // format 32 (as longs, whatever their size)
  std::string bytes;        // format 8
};
xcb_get_property_cookie_t AskProperty(xcb_connection_t* c, ::Window window, Atom name, Atom type, long maxItems);
std::optional<Property> TakeProperty(xcb_connection_t* c, xcb_get_property_cookie_t asked, Atom type);

// The window manager as the root window names it, asked in two rounds (kept by the
// connection until the second one's answers are read).
struct ManagerQuery;

// The monitors, asked for in two rounds (monitors.cpp).
struct MonitorQuery;

struct Connection {
  // Opens the display (nullptr: $DISPLAY). Null, with `error` set to a line to show,
  // when it cannot be opened or is of no use to us.
  static std::unique_ptr<Connection> Open(const char* displayName, std::string& error, bool sharedMemory);
  ~Connection();

  // Known once the start's first answers are taken: asked for before, it takes them.
  Atom atom(AtomIndex i) {
    if (startRound == 1) advanceStart();
    return atoms[i];
  }
  // The context our pixels are put with; made with the first window of our visual.
  GC gcFor(::Window window);

  // The window manager: read when we start, and again when the root window says a
  // manager came or went. While connecting, its questions are asked with others
  // (askManager, askManagerDetails, takeManager); readManager asks and waits at once.
  // The start's answers are taken when first needed (settleManager), so that the wait
  // for them overlaps the rest of the start.
  void readManager();
  void askManager();
  void askManagerDetails();
  void takeManager();
  void settleManager();
  bool managerSupports(AtomIndex what);
  // The start's questions (x11_connection.cpp): the first round asked while opening;
  // advanceStart takes its answers and asks the second; finishStart takes those and asks
  // the third. Everything below that the start's answers set is known once finishStart
  // has returned, which every use of the screen but its density calls first.
  void askStart();
  void advanceStart();
  void finishStart();
  // Asks the server, once, to repeat a held key as presses alone: done before the
  // first events are read rather than while connecting, since it waits for an answer.
  void askDetectableRepeat();
  // Whether an event tells of a manager that came or went.
  bool managerChangedBy(const XEvent& ev);

  Display* dpy = nullptr;
  // The same connection, for requests whose answers are read later: Xlib waits for
  // each answer as it asks.
  xcb_connection_t* xcb = nullptr;
  int screen = 0;
  ::Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  bool ownColormap = false;
  GC gc = nullptr;
  Atom atoms[kAtomCount] = {};

  // Pixels: the surface's 0x00RRGGBB words go to the server as they are when the
  // visual has that layout; else each pixel is converted.
  bool directPixels = false;
  int bitsPerPixel = 0;
  int hostByteOrder = LSBFirst;
  std::shared_ptr<SharedPixels> shared;  // null: no MIT-SHM

  bool sync = false;  // the X Synchronization extension: counters for smooth resizing

  // The launcher's startup notification (DESKTOP_STARTUP_ID), taken from the
  // environment once; empty when there is none or it has been ended.
  std::string startupId;

  // The start's questions while they are out: the round last asked (3: all are taken
  // but the third round's, which their users read).
  int startRound = 0;
  xcb_intern_atom_cookie_t atomsAsked[kAtomCount] = {};
  const xcb_query_extension_reply_t* randrExtension = nullptr;
  bool hasRandr = false, hasSync = false, wantShared = false;
  xcb_randr_query_version_cookie_t randrVersion{};
  xcb_sync_initialize_cookie_t syncVersion{};
  xcb_shm_query_version_cookie_t shmVersion{};

  bool randr = false;
  bool randr15 = false;  // RandR 1.5: the monitors a desktop defines
  int randrEvent = 0;
  // The monitors asked for while connecting: taken by the first that asks for them.
  std::shared_ptr<MonitorQuery> startMonitors;
  // The pointer and the root's windows, asked for while starting for the first
  // window's default place (defaultPlace takes them).
  std::optional<xcb_query_pointer_cookie_t> startPointer;
  std::optional<xcb_query_tree_cookie_t> startTree;
  std::shared_ptr<ManagerQuery> managerAsked;
  bool repeatAsked = false;

  ::Window managerCheck = 0;          // the manager's own check window; 0: none runs (see settleManager)
  std::vector<Atom> managerSupported;  // its _NET_SUPPORTED
};

}  // namespace screen

#endif
