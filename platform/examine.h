// The window system seen from outside, for the programs and tests that drive it: the
// headless runner, the tests and the fuzzers. Each call answers with a copy of what
// the window system holds at that moment (windows, their menus and controls, where they
// lie, the text last drawn in a client area), so that a driver depends on what the
// windows show and never on how user/ keeps them. It also gives the frame's and the
// menus' measures, the one rule that drawing, hit testing and the runner's clicks
// share, so that a driver can point at a part of a window it has not yet made.
//
// Everything here is read-only but two calls: SetClientSize, which a script needs to
// make sizes that MoveWindow's 16-bit arguments cannot, and ReplaceWindowProc, with
// which the messages fuzzer wraps the main window's procedure.
#ifndef TAVRINEL_PLATFORM_EXAMINE_H
#define TAVRINEL_PLATFORM_EXAMINE_H

#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/geometry.h"
#include "platform/winsys.h"

namespace examine {

struct WindowInfo {
  HWND hwnd = 0;
  std::string title;
  std::string className;
  HICON classIcon = 0;
  HCURSOR classCursor = 0;
  HBRUSH classBackground = 0;
  bool popupMenu = false;  // a pop-up menu's window, the window system's own
  WNDPROC procedure = nullptr;
  DWORD style = 0;
  bool topLevel = false;
  HWND parent = 0;  // child windows only
  HWND owner = 0;   // pop-ups: the window they belong to
  WORD id = 0;      // a child's control id
  gdi::Rect rect;            // a top-level window's on the screen, a child's in its parent's client area
  gdi::Rect screenRect;      // the whole window on the screen
  gdi::Rect clientOnScreen;  // its client area on the screen
  gdi::Rect surfaceArea;     // top-level windows: the window-relative part that has pixels; empty when none
  bool visible = false;
  bool enabled = true;
  HMENU menu = 0;        // top-level windows: the menu bar
  int menuBarLines = 0;  // the lines it takes at the window's width; 0 without one
  HMENU systemMenu = 0;  // once made
  std::vector<HWND> children;  // in creation order
};

// Nothing for 0, an unknown or a destroyed handle.
std::optional<WindowInfo> Describe(HWND hwnd);

std::vector<HWND> AllWindows();       // every live window, in creation order
std::vector<HWND> TopLevelWindows();  // bottom to top
HWND MainWindow();                    // the task's first top-level window that is not a dialog or a menu
HWND ActiveWindow();
HWND CaptureWindow();                 // the window that holds the mouse capture, or 0

struct MenuItemInfo {
  WORD flags = 0;  // MF_GRAYED, MF_CHECKED, MF_POPUP, MF_SEPARATOR ...
  WORD id = 0;     // the command id (not for pop-up items)
  std::string text;
  HMENU popup = 0;  // the pop-up of an MF_POPUP item
};

// Empty for an unknown menu.
std::vector<MenuItemInfo> MenuItems(HMENU menu);

// Where the pointer finds each item of a window's menu bar on the screen, in the bar's
// order: the part of it inside the bar, empty for an item with no room there.
std::vector<gdi::Rect> MenuBarItemRects(HWND hwnd);
// The system-menu box at the caption's left, on the screen; empty without a caption.
gdi::Rect SystemMenuBoxRect(HWND hwnd);
// The caption on the screen, the system-menu box included; empty without one.
gdi::Rect CaptionRect(HWND hwnd);

// True while a menu is being chosen from.
bool MenuIsOpen();
// The index in its menu bar of the item that an open menu shows selected on this
// window; nothing when no bar item is (no menu open, or the system-menu box selected).
std::optional<int> SelectedMenuBarItem(HWND hwnd);
// The screen rectangle of the item with this text (any case) in the pop-up menu that
// is open; nothing when none is open or no item matches.
std::optional<gdi::Rect> OpenMenuItemRect(const std::string& text);

// The text of the last DrawText made on a client-area context of `hwnd`; empty when
// there was none. Noted by gdi/ rather than user/, since only DrawText sees the text
// and gdi/ may not call up into user/ (platform/README.md, the layering).
const std::string& LastClientText(HWND hwnd);

// The position of the pointer at the last mouse input.
POINT CursorPosition();

// ---- the frame's and the menus' measures, at the task's density ----------------------

struct FrameMetrics {
  int sizingBorder = 0;        // a WS_THICKFRAME frame's width, each side
  int captionHeight = 0;
  int menuBarHeight = 0;       // one line of the menu bar, which wraps onto more where narrow
  int menuBarItemPadding = 0;  // room left and right of a bar item's text
  int popupItemHeight = 0;     // a text item of a pop-up menu
  int popupCheckColumn = 0;    // the column at a pop-up item's left that holds the check mark
};
FrameMetrics Metrics();
// The client rectangle of a window of this style and size, relative to its top-left
// corner, with a menu bar of one line where it has one (a window wide enough for its
// items; WindowInfo::menuBarLines says how many a window has).
gdi::Rect ClientRectFor(DWORD style, bool hasMenu, int width, int height);
// The caption's colour when its window is active, or inactive.
COLORREF CaptionColor(bool active);

struct Size {
  int width = 0, height = 0;
};
// The smallest window that dragging this one's frame gives; nothing for an unknown
// handle.
std::optional<Size> MinTrackSize(HWND hwnd);

// ---- the two calls that act ------------------------------------------------------

// Sizes a top-level window so that its client area is exactly width by height.
void SetClientSize(HWND hwnd, int width, int height);
// Gives a window another procedure and answers the one it had (nullptr for an unknown
// handle), so that a driver can see each message its procedure gets.
WNDPROC ReplaceWindowProc(HWND hwnd, WNDPROC proc);

}  // namespace examine

#endif
