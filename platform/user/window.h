// Windows and window classes as the window system keeps them.
//
// Handles are small numbers into one table owned by window.cpp. Positions are 32-bit:
// a top-level window's `rect` is in screen coordinates, a child's in its parent's
// client coordinates; `client` is the client area relative to the window's own
// top-left corner.
#ifndef TAVRINEL_USER_WINDOW_H
#define TAVRINEL_USER_WINDOW_H

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/geometry.h"
#include "platform/gdi/surface.h"
#include "platform/screen/screen_backend.h"
#include "platform/winsys.h"

namespace user {

// What the window system does with a class's windows beyond what their procedure does.
enum class ClassRole {
  Ordinary,
  // A pop-up menu's window: never activated, never the task's main window, and a menu
  // window to the screen.
  PopupMenu,
};

struct DialogData;  // dialog.h

// What the window system's own classes keep in each of their windows, one member a
// class: only that class's code touches its member, and in a window of any other
// class (the program's among them) every member stays as it starts.
struct ClassSlots {
  struct Button {              // "button" (button.cpp)
    bool checked = false;      // a radio button's check state
    LONG flags = 0;            // pressed, mouse down, space down (button.cpp says which bits)
  } button;
  struct Static {              // "static" (static.cpp)
    HICON icon = 0;            // an SS_ICON control's icon
  } staticControl;
  struct PopupMenu {           // "#menu" (popupmenu.cpp)
    HMENU menu = 0;            // the menu it shows
    int selected = -1;         // the selected item, or kNoItem (menutrack.h)
  } popupMenu;
  // "dialog" (dialog.cpp): DialogBox's record of the dialog, which outlives the window;
  // set at WM_NCCREATE, nullptr again from WM_NCDESTROY.
  DialogData* dialog = nullptr;
};

struct WindowClass {
  std::string name;
  WORD style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = 0;
  HICON icon = 0;
  HCURSOR cursor = 0;
  HBRUSH background = 0;
  std::string menuName;
  bool system = false;  // the window system's own classes (button, static, dialog, menu)
  ClassRole role = ClassRole::Ordinary;
};

struct Window {
  HWND hwnd = 0;
  const WindowClass* windowClass = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  HWND parent = 0;  // child windows only
  HWND owner = 0;   // pop-ups: the window they belong to
  HINSTANCE instance = 0;
  WORD id = 0;      // a child's control id
  std::string title;
  gdi::Rect rect;
  gdi::Rect client;
  HMENU menu = 0;
  int menuBarLines = 0;  // top-level: the lines its menu bar takes at its width (menubar.cpp)
  HMENU systemMenu = 0;
  bool visible = false;
  bool enabled = true;
  bool destroying = false;
  gdi::Rect anchor;  // pop-up menus: the menu-bar item or system-menu box that opened it, on the screen

  // Painting: what must be drawn again, in client coordinates.
  gdi::Region update;
  bool eraseNeeded = false;
  bool frameNeeded = false;  // the non-client area must be drawn again (set through NeedFrame)
  bool defaultPlaced = false;  // made with the default position and size

  std::unique_ptr<gdi::Surface> surface;  // top-level windows only
  screen::Metrics display;                // top-level: the monitor it was last found on
  std::vector<HWND> children;             // in creation order
  std::vector<HWND> owned;                // top-level windows it owns, in creation order

  bool frameActive = false;  // top-level: its frame is drawn as the active window's (frame.cpp)
  // Top-level: the density it is laid out and drawn at, in dots per inch (on Wayland the
  // scale of the output the compositor shows it on; elsewhere the screen's one density).
  // Its children are drawn at it too.
  int dpi = 0;

  ClassSlots slots;  // what the window system's own class of this window keeps in it
};

Window* Find(HWND hwnd);  // nullptr for 0, unknown or destroyed handles
bool IsTopLevel(const Window& w);
bool IsPopupMenu(const Window& w);  // of a ClassRole::PopupMenu class
Window* TopLevelOf(HWND hwnd);
// Whether `hwnd` is `outer` or one of its children, at any depth.
bool IsSelfOrInside(HWND outer, HWND hwnd);
const std::vector<HWND>& Stacking();  // top-level windows, bottom to top
std::vector<HWND> AllWindows();       // every live window, creation order

// Where a window's client area starts, relative to its top-level window's top-left,
// and its client area in screen coordinates.
void ClientOrigin(const Window& w, int& x, int& y);
gdi::Rect ClientRectOnScreen(const Window& w);
gdi::Rect WindowRectOnScreen(const Window& w);

// Moves and sizes a window with 32-bit coordinates (MoveWindow is limited to 16).
void SetWindowRect(HWND hwnd, const gdi::Rect& rect, bool repaint = true);
// Sizes a top-level window so that its client area is exactly width by height.
void SetClientSize(HWND hwnd, int width, int height);
// The window's menu bar changed (another menu, items added, removed or renamed): its
// lines are counted again, and the client area shrinks or grows by the difference.
void MenuBarChanged(HWND hwnd);
// The screen's monitors changed: each top-level window whose monitor now has other
// pixels or millimetres hears WM_DISPLAYCHANGE, as after a move onto another monitor.
void CheckDisplays();
// The screen's density changed (DensityChanged): the window system sizes itself for
// `dpi` from now on, every window's place and size is multiplied by `to` over `from`
// (none when either is 0), laid out and drawn anew, and every top-level window hears
// WM_DISPLAYCHANGE.
void ChangeDensity(int dpi, int from, int to);
// One top-level window is shown at another density (on Wayland, the compositor shows it
// on an output of another scale): it is laid out and drawn anew at `dpi`, its size
// multiplied by `to` over `from` (a dialog laid out from its template, as one made at
// that density is), and it hears WM_DISPLAYCHANGE. With `screenToo` the screen's own
// density changes with it (it is the window the screen follows): every other top-level
// window's place, but not its size, is multiplied as well, and what is measured without
// a window (system metrics, the screen's contexts, new windows without an owner)
// follows `dpi` from now on.
void ChangeWindowDensity(HWND hwnd, int dpi, int from, int to, bool screenToo);
// The density of what is measured without a window: the screen's.
int ScreenDpi();
// The density `hwnd` is laid out and drawn at: its top-level window's.
int DpiOf(HWND hwnd);
// While one lives, gdi's scale (gdi/scale.h) is the density of `hwnd`'s top-level window
// (the screen's when it has none), so that everything laid out or drawn for that window
// is at its density. Scopes nest: the message sent from inside another window's
// procedure is handled at its own window's density, and the outer one's comes back.
class DensityScope {
 public:
  explicit DensityScope(HWND hwnd);
  ~DensityScope();
  DensityScope(const DensityScope&) = delete;
  DensityScope& operator=(const DensityScope&) = delete;
};

void BringToTop(HWND hwnd);
HWND ActiveWindow();
void Activate(HWND hwnd);
// The window that should take the activation in place of `preferred`: itself when it
// is enabled, otherwise the topmost enabled pop-up it owns (a modal dialog); 0 if none.
HWND ActivationTarget(HWND preferred);
// The topmost visible, enabled pop-up that `owner` owns, or 0.
HWND EnabledPopupOf(HWND owner);

// Class lookups, the system classes included ("button", "static" ...).
const WindowClass* FindClass(const char* name);
const WindowClass* RegisterSystemClass(const char* name, WORD style, WNDPROC proc,
                                       ClassRole role = ClassRole::Ordinary);

// The main window of the task: the first top-level window it created that is not a
// dialog or a menu. 0 when there is none (any more).
HWND MainWindow();

}  // namespace user

#endif
