// What the Wayland screen's files share: the connection, its globals, our windows and
// the input that has arrived. Included only by wayland_*.cpp.
#ifndef TAVRINEL_SCREEN_WAYLAND_STATE_H
#define TAVRINEL_SCREEN_WAYLAND_STATE_H

#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// wayland-scanner's output, made in the build tree (see wayland.cmake).
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include "platform/base/sorted_map.h"
#include "platform/screen/monitors.h"
#include "platform/screen/wayland/wayland_buffers.h"
#include "platform/screen/wayland/wayland_scale.h"
#include "platform/screen/wayland/wayland_screen.h"

namespace screen {

// One wl_output, as it last said it was (after its `done`).
struct Output {
  WaylandScreen::State* state = nullptr;
  wl_output* output = nullptr;
  uint32_t name = 0;  // the registry's
  int modeWidth = 0, modeHeight = 0;  // the current mode, in the output's own pixels
  int widthMm = 0, heightMm = 0;
  int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
  int scale = 1;
  // Its size in the compositor's logical pixels, where xdg-output says it (0: not
  // said). A compositor that scales its outputs' pictures itself (mutter's
  // scale-monitor-framebuffer) announces an integer scale above the true one: 2 for
  // an 1800 by 1200 mode shown as 1200 by 800 logical pixels, really 1.5.
  zxdg_output_v1* xdgOutput = nullptr;
  int logicalWidth = 0, logicalHeight = 0;
  // As the user sees it: turned by 90 or 270 degrees, width and height change places.
  bool turned() const { return transform % 2 == 1; }
  int shownWidth() const { return turned() ? modeHeight : modeWidth; }
  int shownHeight() const { return turned() ? modeWidth : modeHeight; }
  int shownWidthMm() const { return turned() ? heightMm : widthMm; }
  int shownHeightMm() const { return turned() ? widthMm : heightMm; }
};

struct WlWin {
  WaylandScreen::State* state = nullptr;
  HWND hwnd = 0;
  WindowKind kind = WindowKind::Normal;
  HWND owner = 0;
  gdi::Rect rect;      // where the window system has it, in its own coordinates
  gdi::Rect anchor;    // Menu: what opened it, in the same coordinates
  bool visible = false;
  std::string title;

  // Alive while the window is shown.
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  xdg_popup* popup = nullptr;
  zxdg_toplevel_decoration_v1* decoration = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;  // where the compositor offers fractional scaling
  int preferred120 = 0;                          // what it last said of this surface (0: nothing yet)
  // Its own pixels per logical pixel, in 120ths: the scale its buffers are drawn at and
  // its size and the pointer on it are measured by. A window comes at its owner's (a
  // pop-up menu at the scale of the window it opens from), else at the screen's, and
  // follows the output the compositor shows it on (followOutput), as the window system
  // follows it with the window's density.
  int scale120 = kScaleOne;
  int logicalSize(int v) const { return LogicalSize(v, scale120); }
  int ourSize(int logical) const { return DeviceSize(logical, scale120); }
  int toLogical(int v) const;        // a length or an offset on the window
  int toOurs(double logical) const;  // the same, back
  int bufferScale = 1;           // without a viewport: as last set
  wl_callback* frame = nullptr;  // asked for with the last commit, not yet done
  HWND parent = 0;               // Menu: the window whose surface it is placed against
  uint32_t grabbedWith = 0;      // Menu: the serial its grab was asked with

  // Configuring: the first configure must be acked before any buffer; one that sizes
  // the window is acked with the first picture of the new size.
  bool configured = false;
  bool mapped = false;            // a buffer has been committed
  uint32_t ackSerial = 0;
  bool ackPending = false;
  bool holdForSize = false;       // the compositor's size is not painted yet
  bool sizeHandedOut = false;     // the window system has been told that size
  int offeredWidth = 0, offeredHeight = 0;  // xdg_toplevel.configure, logical; 0: ours to choose
  bool offeredResizing = false, offeredFixed = false;
  bool offeredActive = false;
  bool seenActive = false;        // the compositor has activated it once
  bool hostActive = false;
  std::optional<ResizeEdge> resizeEdge;  // of a resize the compositor runs
  int minTrackWidth = 0, minTrackHeight = 0;
  PointerShape pointerShape = PointerShape::Arrow;  // while the pointer is over it

  // Pixels.
  BufferSet buffers;
  ShmBuffer* pending = nullptr;   // filled, waiting to be committed
  gdi::Region pendingDamage;      // in buffer pixels
  gdi::Rect shownArea;            // the surface's area in the last commit
  int geometryWidth = 0, geometryHeight = 0;  // logical, as last set
  std::vector<Output*> entered;   // the outputs that show it
};

// What our toplevels hear from the compositor (wayland_windows.cpp); `data` is their WlWin.
extern const xdg_toplevel_listener kToplevelListener;

// A token asked for to activate one of our windows, until the compositor gives it.
struct ActivationRequest {
  WaylandScreen::State* state = nullptr;
  HWND target = 0;
  xdg_activation_token_v1* token = nullptr;
};

struct WaylandScreen::State {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractionalScale = nullptr;
  xdg_activation_v1* activation = nullptr;
  zxdg_decoration_manager_v1* decorations = nullptr;
  zxdg_output_manager_v1* xdgOutputs = nullptr;
  std::string socketName;  // for messages
  bool frameCommitted = false;  // a toplevel's buffer has been committed (frameShown)
  std::string meetingName;
  // The round trip after the globals', which brings what the outputs and the seat say
  // of themselves: sent by Open and waited for (settle) only where its answers are
  // first needed, so that the program's start goes on meanwhile. Null once answered.
  wl_callback* settling = nullptr;

  std::vector<std::unique_ptr<Output>> outputs;
  // Our screen's pixels per logical pixel of the compositor, in 120ths and as a
  // number: the main window's scale (the compositor's preferred scale for its surface
  // where it offers fractional scaling, else that of the output that shows it), the
  // first output's until it is shown. Places on our screen are in these pixels; each
  // window's size is in its own (WlWin::scale120). Where wp_viewporter is offered
  // every buffer is given its logical size through it, which allows any scale; else
  // the output's integer scale is the buffers' buffer scale.
  int scale120 = kScaleOne;
  double density = 1.0;
  HWND densityWindow = 0;  // the window whose scale is our screen's: the first normal one shown

  base::SortedMap<HWND, std::unique_ptr<WlWin>> windows;

  // Activation (xdg-activation, where offered).
  std::string startupToken;  // the launcher's, for the first window mapped
  HWND activateWanted = 0;   // to be activated once it is mapped
  std::vector<std::unique_ptr<ActivationRequest>> activationRequests;
  std::deque<InputEvent> pending;
  HWND focusLeft = 0;  // deactivated, with no other window of ours activated yet

  // The seat.
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  WlWin* pointerOn = nullptr;
  int pointerX = 0, pointerY = 0;  // our coordinates
  uint32_t pointerEnterSerial = 0;
  uint32_t buttonSerial = 0;     // the last button press: for moves and resizes
  uint32_t inputSerial = 0;      // the last press, or the keyboard coming to us
  // A pop-up's grab is asked with the newest of the keyboard's keys, up or down, or the
  // last button press: weston grants one only for a device's newest serial, and a key
  // typed quickly is up before the menu it opens asks. mutter grants the release of a
  // key only where it is the last key pressed; refused, the grab is asked again with
  // the last press.
  uint32_t grabSerial = 0;
  uint32_t pressSerial = 0;      // the last key or button press
  wl_cursor_theme* cursorTheme = nullptr;
  wl_surface* cursorSurface = nullptr;
  bool cursorTried = false;
  int cursorScale = 1;
  PointerShape shownShape = PointerShape::Arrow;

  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* keyState = nullptr;
  // The compositor's keymap as it came, compiled only when a key or modifier first needs
  // it: compiling costs milliseconds that the first frame does not wait for.
  int pendingKeymapFd = -1;
  uint32_t pendingKeymapSize = 0;
  int repeatFd = -1;
  int repeatRate = 25, repeatDelay = 600;  // per second; milliseconds
  uint32_t repeatKey = 0;
  DWORD lastKeyTime = 0;

  WlWin* find(HWND h) {
    auto it = windows.find(h);
    return it == windows.end() ? nullptr : it->second.get();
  }
  WlWin* findSurface(wl_surface* s) {
    for (auto& [h, w] : windows)
      if (w->surface == s && s) return w.get();
    return nullptr;
  }

  // wayland_screen.cpp
  void settle();
  [[noreturn]] void broken();
  void flushOut();
  void readAvailable(int timeoutMs);
  void push(const InputEvent& e) { pending.push_back(e); }
  void pushConfigured(HWND h, const gdi::Rect& rect);
  void settleFocus();
  Output* firstOutput();

  // wayland_windows.cpp
  void show(WlWin& w);
  void hide(WlWin& w);
  bool makePopup(WlWin& w, uint32_t grabWith);
  bool askGrabAgain(WlWin& w);  // false where the menu cannot be shown again
  void sendSizeLimits(WlWin& w);  // xdg_toplevel's, at the window's scale
  void commit(WlWin& w);
  void onSurfaceConfigure(WlWin& w, uint32_t serial);

  // wayland_activation.cpp
  void requestActivation(WlWin& w);
  void endActivation(ActivationRequest* request);
  void mappedFirst(WlWin& w);

  // wayland_seat.cpp
  void bindSeat(uint32_t name, uint32_t version);
  void releaseSeat();
  void onRepeatTimer();
  void showPointer(PointerShape shape);

  // wayland_outputs.cpp
  void addOutput(uint32_t name, uint32_t version);
  std::vector<Monitor> monitors();
  gdi::Rect outputRect(const Output* output);
  void bindXdgOutput(Output& o);
  int outputScale120(const Output* o) const;
  void chooseDensity();
  void followOutput(WlWin& w);
  void followOutputs();  // every window's
  void changeScale(WlWin& w, int to120);
  void removeOutput(uint32_t name);
};

}  // namespace screen

#endif
