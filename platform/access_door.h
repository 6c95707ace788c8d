// The accessibility door: how the window system tells an accessibility bridge (the
// module tavrinel-access.so, platform/access/) what changed, and how the bridge reads
// what the windows, menus and controls are at the moment it asks.
//
// Told: user/ and gdi/ call Tell at each change a reader of the screen hears of. While
// no bridge listens the listener is null and a change costs one load and one branch.
// The bridge keeps nothing of what it is told beyond the handle: at each change it
// asks again (the queries below), so that what it publishes is never a stale copy.
//
// Asked: AccessQueries, a table of plain calls that answer in plain records written
// into the caller's memory (implemented in user/access_queries.cpp), handed to the
// module through the modules' door (module_door.h). One call acts: Click, which does
// what a click of the user's would, through the queue, and returns at once.
//
// This header includes nothing of the window system: handles are the API's 16-bit
// numbers.
#ifndef TAVRINEL_PLATFORM_ACCESS_DOOR_H
#define TAVRINEL_PLATFORM_ACCESS_DOOR_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace access_door {

// What changed; `handle` is a window's, unless the change says a menu's. `detail` as
// each says.
enum class Change : uint32_t {
  WindowCreated,    // a window (top-level or child)
  WindowDestroyed,  // told before its handle is forgotten
  WindowShown,
  WindowHidden,
  WindowMoved,      // moved or sized
  TitleChanged,
  Activated,        // the window became the active one
  Deactivated,      // the window was the active one and is no longer
  FocusChanged,     // the keyboard focus went to `handle` (0: none of ours)
  ButtonChecked,    // a button's check state changed; detail 1 checked, 0 not
  MenuChecked,      // the item with command id `detail` of menu `handle` (the one that holds it) was checked or unchecked
  MenuOpened,       // the pop-up menu window `handle` opened (its menu: Query::OpenMenu)
  MenuClosed,       // the pop-up menu window `handle` closed
  MenuSelected,     // in the open pop-up `handle`, item `detail` was selected (-1: none)
  MenuBarSelected,  // the menu line of window `handle`: entry `detail` selected (bar index, -2 the system box, -1 none)
  MenuModeEnded,    // the window `handle` left menu mode
  ClientText,       // the text last drawn in `handle`'s client area changed
};

using Listener = void (*)(Change change, uint16_t handle, int32_t detail);

// The listener, null while no bridge listens.
extern Listener listener;

inline void Tell(Change change, uint16_t handle, int32_t detail = 0) {
  if (listener) [[unlikely]]
    listener(change, handle, detail);
}

// Called once, by the queue, when the first frame has been shown and before the task
// first waits for input: where the program starts what watches for an assistive
// technology, so that none of that costs the start-up. Null: nothing is called.
using FirstFrameHook = void (*)();
extern FirstFrameHook firstFrameHook;

// ---- the queries -----------------------------------------------------------------------

struct Box {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // on the screen; empty where not shown
};

// What a control is, from its class and style.
enum class ControlKind : uint8_t { None, PushButton, DefaultPushButton, RadioButton, Label, Icon, Other };

struct WindowRecord {
  uint16_t hwnd = 0;
  uint16_t parent = 0;  // child windows
  uint16_t owner = 0;   // pop-ups
  uint16_t menu = 0;    // top-level: the menu bar
  uint16_t systemMenu = 0;
  uint32_t style = 0;
  Box window;  // the whole window on the screen
  Box client;  // its client area on the screen
  Box menuBar, systemBox;  // top-level: its menu bar and system-menu box on the screen
  bool topLevel = false, popupMenu = false, dialog = false;
  bool visible = false;  // itself and every window it lies in
  bool enabled = true;
  bool active = false;       // top-level: the active window
  bool focused = false;      // it has the keyboard focus
  bool modal = false;        // a dialog whose owner takes no input while it is open
  bool checked = false;      // a radio button
  ControlKind control = ControlKind::None;
  char title[256] = "";      // cut to the buffer, in the window system's encoding
};

struct MenuItemRecord {
  uint16_t flags = 0;  // MF_CHECKED, MF_GRAYED, MF_POPUP, MF_SEPARATOR ...
  uint16_t id = 0;
  uint16_t popup = 0;
  Box box;  // where it is shown: a menu-bar item in its bar, an item of the open pop-up
  char text[128] = "";
};

// What a click acts on.
enum class ClickTarget : uint32_t {
  Control,      // the control `handle` (a button): pressed and released at its middle
  MenuCommand,  // item `index` of menu `handle`, chosen as from its pop-up
};

// All answer from the window system as it is at the call; nothing is kept.
struct AccessQueries {
  // Every live window, in creation order; answers how many there are (those past `max`
  // not written).
  size_t (*windows)(uint16_t* out, size_t max);
  // Its children, in creation order.
  size_t (*children)(uint16_t hwnd, uint16_t* out, size_t max);
  bool (*describe)(uint16_t hwnd, WindowRecord* out);
  // A menu's items; how many there are. 0 for an unknown menu.
  size_t (*menuItems)(uint16_t menu, MenuItemRecord* out, size_t max);
  // The text last drawn in the client area, cut to `size` with a zero; answers its whole length.
  size_t (*clientText)(uint16_t hwnd, char* out, size_t size);
  // The pop-up menu window that is open and the menu it shows (0, 0 when none), and
  // its selected item (-1).
  uint16_t (*openPopup)(uint16_t* menu, int32_t* selected);
  // The window with the keyboard focus, 0 when none of ours has it.
  uint16_t (*focus)(void);
  // The window whose menu is being chosen from, 0 outside menu mode.
  uint16_t (*menuOwner)(void);
  // The deepest visible window at a point of the screen, 0 where none of ours is.
  uint16_t (*windowAt)(int32_t x, int32_t y);
  // Does what a click on the target would, through the queue: nothing runs before the
  // caller returns to the queue. False where there is nothing to click.
  bool (*click)(ClickTarget target, uint16_t handle, int32_t index);
  // Sets the listener (null: none).
  void (*listen)(Listener listener);
  // The accessibility bus the screen names, where it names one (on X11 the root window's
  // AT_SPI_BUS, which at-spi2's bus launcher sets), written into `out` cut to `size` with
  // a zero; answers its whole length, 0 where none. It asks the display server and
  // waits for the answer: called only once the first frame is shown.
  size_t (*screenBusAddress)(char* out, size_t size);
};

// The window system's table (user/access_queries.cpp).
const AccessQueries& Queries();

// The accessibility bus named outside the session bus, as at-spi2's clients look:
// AT_SPI_BUS_ADDRESS, else the screen's (screenBusAddress); "" where neither names a
// unix: address. Nothing else is taken: the root window's property may be set by any
// client of the display, and a bus address may name a program for the bus library to
// run (unixexec:) or a host to reach. For the program, which loads the watch where
// there is one, and the watch (platform/access/access_watch.cpp), which joins it.
// Whether a bus address is one the program takes: a local socket (unix:), never a
// program to run or a host to reach (NamedBus says why).
inline bool IsUnixAddress(const char* address) { return address && std::strncmp(address, "unix:", 5) == 0; }

inline std::string NamedBus(const AccessQueries& queries) {
  const char* env = std::getenv("AT_SPI_BUS_ADDRESS");
  if (env && *env) return IsUnixAddress(env) ? env : "";
  char address[1024];
  size_t n = queries.screenBusAddress(address, sizeof address);
  return n > 0 && n < sizeof address && IsUnixAddress(address) ? address : "";
}

}  // namespace access_door

#endif
