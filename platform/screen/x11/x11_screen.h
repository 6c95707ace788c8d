// The X11 screen: each top-level window of ours is an X window on the display, without
// the host's decorations; the window system draws the frame itself.
//
// Nothing of Xlib shows through this header, so the rest of the window system and the
// tests include it without the X headers' macros.
#ifndef TAVRINEL_SCREEN_X11_SCREEN_H
#define TAVRINEL_SCREEN_X11_SCREEN_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen/screen_backend.h"

namespace screen {

// One monitor as RandR reports it: where it shows on the screen, and its size in
// millimetres (0 where it does not know it): the size a desktop gave the monitors it
// defined, else that of the CRTC's output.
struct MonitorInfo {
  gdi::Rect rect;
  int widthMm = 0, heightMm = 0;
  bool rotated = false;  // turned by 90 or 270 degrees: the millimetres are the other way round
};

// The metrics for a window at `where`: those of the monitor it lies mostly on
// (screen/monitors.h), else the first. Where that monitor has no size, or there are no
// monitors, the X screen's own pixels and millimetres stand in.
Metrics SelectMetrics(const std::vector<MonitorInfo>& monitors, const Metrics& screenWide, const gdi::Rect& where);

// The monitor that shows a window placed by default: the one with the pointer, else
// the primary (the first), else the whole screen.
gdi::Rect PlacementMonitor(const std::vector<MonitorInfo>& monitors, int pointerX, int pointerY, const gdi::Rect& screen);

// The icon as 32-bit ARGB pixels, row by row: the mask's transparent pixels get alpha 0,
// the rest are opaque black or white (inverted pixels show black).
std::vector<uint32_t> IconToArgb(const kernel::IconImage& icon);

// The sizes, in pixels each way, that task bars, launchers and icon themes ask for.
inline constexpr int kDesktopIconSizes[] = {16, 32, 48, 64, 128, 256};
inline constexpr size_t kIconSizesBeforePaint = 3;  // 16, 32 and 48: what a title bar shows

// ARGB pixels of `width` by `height` scaled to `size` by `size`, each pixel taken from
// the nearest one of the picture: edges stay sharp, no colour is made up.
std::vector<uint32_t> ScaleArgb(const std::vector<uint32_t>& argb, int width, int height, int size);
// The same into `out`, room for size * size pixels (width, height and size above 0).
void ScaleArgbInto(const uint32_t* argb, int width, int height, int size, uint32_t* out);
// Only the scaled rows firstRow .. firstRow + rows - 1 of that, room for rows * size pixels.
void ScaleArgbRowsInto(const uint32_t* argb, int width, int height, int size, int firstRow, int rows, uint32_t* out);

class X11Screen : public ScreenBackend {
 public:
  // Opens the display (nullptr: $DISPLAY). Null, with `error` set to a line to show,
  // when it cannot be opened or is of no use to us. Without `sharedMemory` pixels
  // always go by XPutImage (as they do where the server offers no MIT-SHM).
  static std::unique_ptr<X11Screen> Open(const char* displayName, std::string& error, bool sharedMemory = true);
  ~X11Screen() override;

  // The server as copies of the program meeting on it name it, however the display was
  // spelt ("x11:0" for ":0", ":0.1", "unix:0"; kernel/rendezvous.h).
  std::string displayName() const;

  gdi::Rect screenRect() override;
  Metrics metricsAt(const gdi::Rect& where) override;
  DefaultPlace defaultPlace() override;
  int dpi() override;  // Xft.dpi (x11_dpi.cpp)
  void windowChanged(const TopLevel& window) override;
  void windowDestroyed(HWND hwnd) override;
  void restack(const std::vector<HWND>& stacking) override;
  void present(HWND hwnd, const gdi::Surface& surface, const gdi::Rect& dirty) override;
  InputEvent waitForInput() override;
  bool pollInput(InputEvent& event) override;
  bool beginHostMove(HWND hwnd, int x, int y) override;
  bool beginHostResize(HWND hwnd, ResizeEdge edge, int x, int y) override;
  void setCursor(HWND hwnd, PointerShape shape) override;
  void focusWindow(HWND hwnd) override;
  std::shared_ptr<gdi::PixelMemory> pixelMemory() override;
  size_t accessibilityBusAddress(char* out, size_t size) override;  // x11_access_bus.cpp

  // The X window that shows `hwnd`, 0 if none (for tests and tools).
  unsigned long xWindowOf(HWND hwnd) const;
  // Whether pixels go through MIT-SHM (else XPutImage).
  bool usesSharedMemory() const;

  struct State;

 private:
  // Asks the window manager to take the pointer (_NET_WM_MOVERESIZE in `direction`).
  bool hostDrag(HWND hwnd, long direction, int x, int y);

  explicit X11Screen(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace screen

#endif
