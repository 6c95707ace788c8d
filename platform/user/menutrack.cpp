// Choosing from menus. (The first cut: no tracking yet.)
#include "user/menutrack.h"

namespace user {

void TrackMenuWithMouse(HWND, int, int, int) {}
void TrackMenuWithKeyboard(HWND, char) {}
void NoteAltPressed(HWND) {}
bool AltPressedAlone(HWND) { return false; }
void KeyboardMoveSize(HWND, WORD) {}

}  // namespace user

namespace user {
bool OpenMenuItemRect(const char*, gdi::Rect&) { return false; }
bool MenuIsOpen() { return false; }
}  // namespace user
