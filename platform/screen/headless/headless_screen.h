// The headless screen: an in-memory screen of a chosen size and density, with one
// monitor or several, whose input comes from a script, and whose picture can be
// written as a PNG.
#ifndef TAVRINEL_SCREEN_HEADLESS_SCREEN_H
#define TAVRINEL_SCREEN_HEADLESS_SCREEN_H

#include <string>
#include <vector>

#include "platform/base/sorted_map.h"
#include "platform/screen/monitors.h"
#include "platform/screen/screen_backend.h"

namespace screen {

// Where the headless screen's input comes from: asked only when the window system has
// nothing left to do.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual InputEvent next() = 0;
  // An event that is already waiting after the one `next` gave, as several can wait on
  // a display server's connection; none by default.
  virtual bool poll(InputEvent& /*event*/) { return false; }
};

class HeadlessScreen : public ScreenBackend {
 public:
  // One monitor of this size, at this density.
  HeadlessScreen(int widthPixels, int heightPixels, int widthMm, int heightMm, int dpi = 96);
  // Several monitors side by side or apart, the first the primary one; the screen is
  // the smallest rectangle from 0,0 that holds them all.
  HeadlessScreen(std::vector<Monitor> monitors, int dpi = 96);

  void setInputSource(InputSource* source) { source_ = source; }
  // The monitors are these from now on (none: left as they are); the window system
  // hears of it through the next input, a DisplaysChanged.
  void setMonitors(std::vector<Monitor> monitors);

  gdi::Rect screenRect() override;
  Metrics metricsAt(const gdi::Rect& where) override;
  gdi::Rect primaryMonitorRect() override { return monitors_.front().rect; }
  int dpi() override { return dpi_; }
  void windowChanged(const TopLevel& window) override;
  void windowDestroyed(HWND hwnd) override;
  void restack(const std::vector<HWND>& stacking) override;
  void present(HWND hwnd, const gdi::Surface& surface, const gdi::Rect& dirty) override;
  InputEvent waitForInput() override;
  bool pollInput(InputEvent& event) override { return source_ && source_->poll(event); }

  // The whole screen as it looks now: the desktop, then each shown window bottom to top,
  // each pixel 0x00RRGGBB (the surfaces' unused byte cleared).
  std::vector<gdi::Pixel> picture() const;
  bool writePng(const std::string& path) const;

 private:
  std::vector<Monitor> monitors_;  // never empty
  gdi::Rect screen_;
  int dpi_ = 96;
  InputSource* source_ = nullptr;
  base::SortedMap<HWND, TopLevel> windows_;
  std::vector<HWND> stacking_;
};

// Writes 0x00RRGGBB pixels as an 8-bit RGB PNG; false (and nothing left behind) on failure.
bool WritePng(const std::string& path, const std::vector<gdi::Pixel>& pixels, int width, int height);

constexpr gdi::Pixel kDesktopColor = 0x808080;

}  // namespace screen

#endif
