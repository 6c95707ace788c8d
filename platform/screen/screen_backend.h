// ScreenBackend: everything the window system knows about the screen.
//
// The window system keeps the pixels of every top-level window itself (gdi::Surface)
// and tells the backend where its windows are, which pixels changed, and asks it for
// the next input. There are two backends: a headless in-memory screen for tests and
// machines without a display, and X11 and Wayland for a real desktop.
#ifndef TAVRINEL_SCREEN_BACKEND_H
#define TAVRINEL_SCREEN_BACKEND_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/geometry.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/resource.h"
#include "platform/winsys.h"

namespace screen {

// What the display reports: the screen's size in pixels and millimetres (for the
// monitor that shows a given place, where the backend knows monitors).
struct Metrics {
  int widthPixels = 0, heightPixels = 0;
  int widthMm = 0, heightMm = 0;
  bool operator==(const Metrics&) const = default;
};

enum class WindowKind {
  Normal,  // an overlapped top-level window
  Dialog,  // a pop-up owned by another window (transient for it)
  Menu,    // a pop-up menu: shown above everything, never managed by a host window manager
};

// Where a top-level window made with the default position and size may go.
struct DefaultPlace {
  gdi::Rect monitor;  // the monitor that will show it: the one with the pointer, else the primary
  // The top-left corner of the newest window placed so, by this program or another copy
  // of it; none: the first goes near the monitor's corner.
  std::optional<std::pair<int, int>> last;
};

// The edge or corner of a window's frame that a drag sizes.
enum class ResizeEdge { Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The pointer's shapes the window system shows.
enum class PointerShape { Arrow, SizeWE, SizeNS, SizeNWSE, SizeNESW };

// A top-level window as the backend sees it. `surface` stays valid until
// windowDestroyed; its pixels are current up to what has been presented.
struct TopLevel {
  HWND hwnd = 0;
  WindowKind kind = WindowKind::Normal;
  HWND owner = 0;
  gdi::Rect rect;  // screen coordinates of the whole window, frame included
  bool visible = false;
  std::string title;
  const kernel::IconImage* icon = nullptr;
  const gdi::Surface* surface = nullptr;
  // A dialog whose owner takes no input while it is open.
  bool modal = false;
  // What its frame offers (from the window's style): for a host whose own menus should
  // offer no more than our system menu does.
  bool sizable = false, minimizeBox = false, maximizeBox = false;
  // Placed by default: a host window manager may choose a better place.
  bool defaultPlaced = false;
  // The smallest size a drag of the frame may give (Normal windows), for a host that
  // sizes windows itself.
  int minTrackWidth = 0, minTrackHeight = 0;
  gdi::Rect anchor;  // Menu: what opened it (a menu-bar item, the system-menu box), screen coordinates
};

struct InputEvent {
  enum class Kind {
    None,
    Wake,          // nothing to deliver, but look at the queue again
    MouseMove,
    ButtonDown,
    ButtonUp,
    KeyDown,
    KeyUp,
    CloseRequest,  // the host asks `window` to close
    Exposed,       // `area` of `window` (window-relative) must be drawn again
    Configured,    // the host moved or sized `window` to `rect`
    FocusIn,       // the host gave the keyboard to `window`
    FocusOut,      // the host gave the keyboard to a window not ours (it was `window`'s)
    EndOfInput,    // no input will ever come again
    EndRequest,    // the program is asked to end (a signal): as if the user closed it
    Destroyed,     // another program destroyed `window` on the host
    DisplaysChanged,  // monitors came, went or changed: metricsAt may answer otherwise now
    // The windows are now shown at another density (a window moved to an output of
    // another scale, or its output's scale changed): the window system sizes itself
    // for `dpi` from now on, and every place and size on the screen is multiplied by
    // `to` over `from` (RescaledRect), as the backend has done with its own already.
    // With a `window`, that top-level window alone is shown at `dpi` now, its size
    // multiplied (user::ChangeWindowDensity); with `screenToo` as well, it is the window
    // the screen's density follows, and every other place (not size) is multiplied too.
    DensityChanged,
  };
  Kind kind = Kind::None;
  HWND window = 0;
  int x = 0, y = 0;  // pointer position, screen coordinates
  int button = 1;    // 1 left, 2 middle, 3 right
  WORD vk = 0;       // virtual key
  char ch = 0;       // the character the key makes, 0 if none
  bool shift = false, ctrl = false, alt = false;
  DWORD time = 0;    // milliseconds
  gdi::Rect area;    // Exposed
  gdi::Rect rect;    // Configured
  int dpi = 0, from = 0, to = 0;  // DensityChanged
  bool screenToo = false;         // DensityChanged of a window
};

// A place and size on the screen at another density: `to` over `from` of it, each edge
// rounded to the nearest pixel, so that the backend and the window system agree.
inline int RescaledLength(int v, int from, int to) {
  long p = static_cast<long>(v) * to;
  return static_cast<int>(p >= 0 ? (2 * p + from) / (2L * from) : -((-2 * p + from) / (2L * from)));
}
inline gdi::Rect RescaledRect(const gdi::Rect& r, int from, int to) {
  return {RescaledLength(r.left, from, to), RescaledLength(r.top, from, to), RescaledLength(r.right, from, to),
          RescaledLength(r.bottom, from, to)};
}

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;

  // The whole screen, and the metrics of the monitor showing `where`.
  virtual gdi::Rect screenRect() = 0;
  virtual Metrics metricsAt(const gdi::Rect& where) = 0;
  // The primary monitor, where new windows go (the whole screen where the backend
  // knows no monitors).
  virtual gdi::Rect primaryMonitorRect() { return screenRect(); }
  // The desktop's density setting in dots per inch (96 where it has none), asked when
  // the task starts: the window system scales its font and everything it sizes by it
  // (gdi/scale.h). Backends read it through DpiSetting (dpi_setting.h). A backend whose
  // density follows the output a window is on (Wayland) says when it changes with a
  // DensityChanged input.
  virtual int dpi() { return 96; }
  virtual DefaultPlace defaultPlace() { return {primaryMonitorRect(), std::nullopt}; }

  // Windows are described again whenever they are created, moved, sized, shown,
  // hidden or retitled; `stacking` is bottom to top.
  virtual void windowChanged(const TopLevel& window) = 0;
  virtual void windowDestroyed(HWND hwnd) = 0;
  virtual void restack(const std::vector<HWND>& stacking) = 0;

  // Shows the `dirty` part (window-relative) of a window's surface.
  virtual void present(HWND hwnd, const gdi::Surface& surface, const gdi::Rect& dirty) = 0;

  // Waits for the next input. Never busy-waits.
  virtual InputEvent waitForInput() = 0;
  // Input that has already arrived, without waiting; false when there is none. Lets the
  // queue take a whole burst (a storm of resizes, say) before it paints again.
  virtual bool pollInput(InputEvent& /*event*/) { return false; }

  // Lets the host's window manager move the window, or size it by that edge, from the
  // pointer's position. False when there is none and we must do it.
  virtual bool beginHostMove(HWND /*hwnd*/, int /*x*/, int /*y*/) { return false; }
  virtual bool beginHostResize(HWND /*hwnd*/, ResizeEdge /*edge*/, int /*x*/, int /*y*/) { return false; }
  // The pointer's shape while it is over this top-level window.
  virtual void setCursor(HWND /*hwnd*/, PointerShape /*shape*/) {}
  // Gives the keyboard to this window and brings it to the front, above other programs'
  // windows too (X11); nothing to do headless.
  virtual void focusWindow(HWND /*hwnd*/) {}
  // Memory for the pixels of top-level windows' surfaces; null: the heap. The X11
  // screen offers memory that it shares with the server.
  virtual std::shared_ptr<gdi::PixelMemory> pixelMemory() { return nullptr; }
  // The accessibility bus the display names for its clients (X11: the root window's
  // AT_SPI_BUS property), written into `out` cut to `size` with a zero; answers its
  // whole length, 0 where the display names none. May wait for the server: asked only
  // after the first frame, by the accessibility bridge.
  virtual size_t accessibilityBusAddress(char* /*out*/, size_t /*size*/) { return 0; }
  // Whether a picture of the program's has gone to the display. A screen whose first
  // picture waits for the display's answer (Wayland's first configure) says false until
  // then, so that what the program starts once its first frame is shown (the
  // accessibility watch) does not come between that answer and the picture.
  virtual bool frameShown() { return true; }
};

// The backend that the task start-up made; always set while WinMain runs.
ScreenBackend& Backend();
void SetBackend(ScreenBackend* backend);

}  // namespace screen

#endif
