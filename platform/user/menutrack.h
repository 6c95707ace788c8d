// Choosing from menus: the menu bar, its pop-ups and the system menu, with the mouse
// or the keyboard; and moving or sizing a window from the keyboard.
#ifndef TAVRINEL_USER_MENUTRACK_H
#define TAVRINEL_USER_MENUTRACK_H

#include "winsys.h"

namespace user {

// A press on the menu bar (HTMENU) or the system-menu box (HTSYSMENU) at screen (x, y).
void TrackMenuWithMouse(HWND hwnd, int hit, int x, int y);
// F10 or Alt (key 0) opens the menu bar; Alt+Space (key ' ') the system menu.
void TrackMenuWithKeyboard(HWND hwnd, char key);
// Alt pressed and released with no key between opens the menu bar.
void NoteAltPressed(HWND hwnd);
bool AltPressedAlone(HWND hwnd);
// SC_MOVE or SC_SIZE chosen from the system menu.
void KeyboardMoveSize(HWND hwnd, WORD command);

}  // namespace user

#endif

#include "gdi/geometry.h"

namespace user {
// The screen rectangle of the item with this text in the innermost open pop-up menu
// (for the headless runner's clicks). False when no pop-up is open or none matches.
bool OpenMenuItemRect(const char* text, gdi::Rect& screenRect);
// True while a menu is being chosen from.
bool MenuIsOpen();
}  // namespace user
