// Choosing from menus: the menu bar, its pop-ups and the system menu, with the mouse
// or the keyboard.
//
// While a menu is open the window system runs a loop of its own (menutrack.cpp) that
// holds the mouse capture for the window and reads the mouse and keyboard messages
// itself. The command chosen is posted to the window once the menu windows are gone:
// WM_COMMAND with the item's id for the menu bar and its pop-ups, WM_SYSCOMMAND for the
// system menu. Grayed or disabled items send nothing.
#ifndef TAVRINEL_USER_MENUTRACK_H
#define TAVRINEL_USER_MENUTRACK_H

#include "platform/gdi/geometry.h"
#include "platform/winsys.h"

namespace user {

// A press on the menu bar (HTMENU) or the system-menu box (HTSYSMENU) at screen (x, y).
void TrackMenuWithMouse(HWND hwnd, int hit, int x, int y);
// F10 or Alt (key 0) selects the first menu-bar item; Alt+Space (key ' ') opens the
// system menu.
void TrackMenuWithKeyboard(HWND hwnd, char key);

// Alt pressed and released with no other key or button between opens the menu bar:
// DefWindowProc notes the press and asks at the release; the input layer forgets the
// press when anything else happens in between.
void NoteAltPressed(HWND hwnd);
bool AltPressedAlone(HWND hwnd);
void ForgetAltPressed();

// What an open menu shows selected on a window's menu line: an index into its menu
// bar, kSystemBox for the system-menu box, or kNoItem.
constexpr int kNoItem = -1;
constexpr int kSystemBox = -2;
int SelectedBarItem(HWND hwnd);

// The pop-up menu window that the open menu shows, or 0.
HWND OpenPopupWindow();
// True while a menu is being chosen from.
bool MenuIsOpen();
// The window whose menu is being chosen from; 0 when none is.
HWND MenuTrackingOwner();
// Sends `owner` a menu's command (WM_COMMAND or WM_SYSCOMMAND) as a choice of it would:
// posted, after the menu that is open, if any, has been closed.
void ChooseMenuCommand(HWND owner, WORD message, WORD id);

}  // namespace user

#endif
