// The Wayland screen: each top-level window of ours is an xdg_toplevel (dialogs with
// their owner as parent), each pop-up menu an xdg_popup; the window system draws every
// frame itself and asks the compositor for no decorations of its own.
//
// Nothing of libwayland shows through this header.
#ifndef TAVRINEL_SCREEN_WAYLAND_SCREEN_H
#define TAVRINEL_SCREEN_WAYLAND_SCREEN_H

#include <memory>
#include <string>

#include "platform/screen/screen_backend.h"

namespace screen {

class WaylandScreen : public ScreenBackend {
 public:
  // Connects to the compositor (nullptr: $WAYLAND_DISPLAY, else "wayland-0"). Null,
  // with `error` set to a line to show, when there is none to reach or it lacks what
  // we need (wl_compositor 4, wl_shm, xdg_wm_base).
  static std::unique_ptr<WaylandScreen> Open(const char* displayName, std::string& error);
  ~WaylandScreen() override;

  // The compositor's socket, as a name that copies of the program meeting on the same
  // compositor share ("wayland:/run/user/1000/wayland-0"): MeetingName of the name it
  // was opened with.
  std::string displayName() const;
  static std::string MeetingName(const char* displayName);

  gdi::Rect screenRect() override;
  Metrics metricsAt(const gdi::Rect& where) override;
  void windowChanged(const TopLevel& window) override;
  void windowDestroyed(HWND hwnd) override;
  void restack(const std::vector<HWND>& stacking) override;
  void present(HWND hwnd, const gdi::Surface& surface, const gdi::Rect& dirty) override;
  InputEvent waitForInput() override;
  bool pollInput(InputEvent& event) override;
  int dpi() override;
  gdi::Rect primaryMonitorRect() override;
  bool beginHostMove(HWND hwnd, int x, int y) override;
  bool beginHostResize(HWND hwnd, ResizeEdge edge, int x, int y) override;
  void focusWindow(HWND hwnd) override;
  void setCursor(HWND hwnd, PointerShape shape) override;
  bool frameShown() override;

  struct State;

 private:
  explicit WaylandScreen(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace screen

#endif
