// Pop-up menu windows, of the window system's class "#menu": a top-level window that
// shows the items of one menu on the screen, so that it may reach past the edges of
// the window it belongs to. The menu tracker (menutrack.cpp) opens, selects and hides
// them; they are never activated and take no input of their own.
#ifndef TAVRINEL_USER_POPUPMENU_H
#define TAVRINEL_USER_POPUPMENU_H

#include <vector>

#include "platform/gdi/geometry.h"
#include "platform/winsys.h"

namespace user {

// Shows `menu` in the pop-up menu window of `owner` (made on first use, kept hidden
// between menus, destroyed with the owner). The pop-up's top border lies on the
// bottom row of `anchor`, the screen rectangle it drops from, and its left edge at the
// anchor's left; it moves left to stay on the screen, and goes above the anchor when
// there is no room below. Painted before this returns; nothing is selected.
HWND ShowPopupMenu(HWND owner, HMENU menu, const gdi::Rect& anchor);
void HidePopupMenu(HWND popup);

HMENU PopupMenuOf(HWND popup);
int PopupSelection(HWND popup);              // kNoItem when none is
void SetPopupSelection(HWND popup, int item);
// The item under screen (x, y); kNoItem on a separator, on the border or outside.
int PopupItemAt(HWND popup, int x, int y);
bool PopupContains(HWND popup, int x, int y);
gdi::Rect PopupItemRectOnScreen(HWND popup, int item);

// A menu laid out as a pop-up: each item's rectangle relative to the client area,
// and the size of the whole window, border included.
std::vector<gdi::Rect> PopupItemRects(HMENU menu, int* windowWidth = nullptr, int* windowHeight = nullptr);

}  // namespace user

#endif
