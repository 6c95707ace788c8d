// Our top-level windows as X windows, and the properties the window manager reads
// from them: title, icon, size hints, type, owner.
#ifndef TAVRINEL_SCREEN_X11_WINDOW_H
#define TAVRINEL_SCREEN_X11_WINDOW_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen/screen_backend.h"
#include "platform/screen/x11/x11_connection.h"

namespace screen {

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
  bool modal = false;                 // _NET_WM_STATE_MODAL
  // _NET_WM_SYNC_REQUEST: our counter (0: none), and the value the manager asked it to
  // reach once the window is drawn at its new size.
  unsigned long syncCounter = 0;
  bool syncPending = false;
  long long syncValue = 0;
  Cursor cursor = 0;                  // the pointer's shape over it; 0: the root's
  std::string title;
  const kernel::IconImage* icon = nullptr;
  size_t iconSizesSent = 0;           // how many of kDesktopIconSizes _NET_WM_ICON holds
  // The last picture sent: the serial of its (first) request and the part of the
  // window it covered. An exposure older than that request has been drawn by it.
  unsigned long paintedSerial = 0;
  gdi::Rect paintedArea;
  // What the server shows of the window as solid colours from our fills, kept while
  // the server keeps the window's pixels (x11_present.cpp): a fill of a colour already
  // shown there is not sent again.
  std::vector<gdi::SolidRect> shownSolids;
  gdi::Rect skippedArea;  // bounds of what the last picture did not send, being shown
};

// The server lost what `area` of the window showed (an exposure): it shows no colour
// of ours there any more, and where the last picture left out a fill as being shown,
// that picture does not cover the exposure.
void ForgetShownSolids(XWin& w, const gdi::Rect& area);

// Makes the X window for `t`, with every property the manager reads before the map.
// `ownerId` is the X window of its owner (0: none), `cursor` the pointer's shape over it.
void CreateXWindow(Connection& c, XWin& w, const TopLevel& t, ::Window ownerId, Cursor cursor);
void DestroyXWindow(Connection& c, XWin& w);
void SetTitle(Connection& c, XWin& w, const std::string& title);
// _NET_WM_STATE as the window is to be mapped with (NetWmStatesFor): written before
// each map, since a manager takes the property away from a window that is withdrawn.
void SetStates(Connection& c, const XWin& w);
// Says whether the window is a modal dialog: when it is mapped (SetStates), to the
// manager after.
void SetModal(Connection& c, XWin& w, bool modal);
// _NET_WM_ICON: SetIcon puts the small sizes there, SendRestOfIcon (after the window's
// first picture) the others; SendIconSizes appends sizes up to the `upTo`th.
void SetIcon(Connection& c, XWin& w, const kernel::IconImage* icon);
bool SendRestOfIcon(Connection& c, XWin& w);  // false: nothing was left to send
void SendIconSizes(Connection& c, XWin& w, size_t upTo);
void SetNormalHints(Connection& c, const XWin& w, const TopLevel& t);

// The top-left corner of the topmost shown overlapped window of any copy of ours (our
// class, not a pop-up), straight on the root window; none if there is none. The root's
// windows are asked for first (AskTopLevels), then everything about all of them at once.
struct TopLevelsQuery {
  xcb_query_tree_cookie_t tree{};
};
TopLevelsQuery AskTopLevels(Connection& c);
std::optional<std::pair<int, int>> NewestTopLevelOfOurs(Connection& c, const TopLevelsQuery& asked);

}  // namespace screen

#endif
