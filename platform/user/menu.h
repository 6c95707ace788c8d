// Menus: the menu bar of a window, its pop-ups, and the system menu.
//
// Handles are small numbers into one table owned by menu.cpp. Items are named by
// position or by command id; a pop-up item holds the handle of its pop-up menu.
#ifndef TAVRINEL_USER_MENU_H
#define TAVRINEL_USER_MENU_H

#include <string>
#include <vector>

#include "platform/gdi/geometry.h"
#include "platform/user/window.h"
#include "platform/winsys.h"

namespace user {

struct MenuItem {
  WORD flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR ...
  WORD id = 0;     // the command id (not for pop-up items)
  std::string text;
  HMENU popup = 0;  // the pop-up of an MF_POPUP item
};

struct Menu {
  HMENU handle = 0;
  bool system = false;  // a window's system menu: its items send WM_SYSCOMMAND
  std::vector<MenuItem> items;
};

Menu* FindMenu(HMENU menu);
HMENU NewMenu(bool system);
void DestroyMenuTree(HMENU menu);
void DestroyWindowMenus(Window& w);
// The item with this command id, searched through pop-ups too.
MenuItem* FindMenuItem(HMENU menu, WORD id, HMENU* owner = nullptr);

// The window's system menu, made on first use: Restore, Move, Size, Minimize,
// Maximize, a separator and Close, with what the window's style cannot do grayed.
HMENU SystemMenuOf(HWND hwnd);

// The menu bar (menubar.cpp). `bar` is the window-relative rectangle of the bar, as
// LayoutFrame gives it. Draws into a context on the whole window (frame.cpp calls this).
void PaintMenuBar(Window& w, HDC windowContext, const gdi::Rect& bar);
// Where each item of a window's menu bar lies, window-relative: the whole item, which
// may reach past the bar's right end where the bar is narrower than the item.
std::vector<gdi::Rect> MenuBarItemRects(const Window& w, const gdi::Rect& bar);
// How many lines the window's menu bar takes at this window width (0 without one). The
// window keeps the answer (Window::menuBarLines) from its last sizing or menu change.
int MenuBarLinesAt(const Window& w, int windowWidth);

}  // namespace user

#endif
