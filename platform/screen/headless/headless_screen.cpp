/*
 * Keeps copies of the window descriptions and stacking order it is told about, and puts a picture
 * together from them only when asked. Each description holds a bare pointer to the window's
 * surface, so picture() reads the pixels as they are at that moment, not as they were at the last
 * present(). A window is drawn only if it is in both the map and the latest stacking, and
 * windowDestroyed takes it out of both.
 */
#include "platform/screen/headless/headless_screen.h"

#include <algorithm>

namespace screen {

HeadlessScreen::HeadlessScreen(int widthPixels, int heightPixels, int widthMm, int heightMm, int dpi)
    : HeadlessScreen(std::vector<Monitor>{Monitor{{0, 0, widthPixels, heightPixels}, widthMm, heightMm}}, dpi) {}

HeadlessScreen::HeadlessScreen(std::vector<Monitor> monitors, int dpi) : dpi_(dpi) {
  // Keeps front() valid if `monitors` is empty, since setMonitors then returns without storing
  // anything.
  monitors_.push_back(Monitor{});
  setMonitors(std::move(monitors));
}

void HeadlessScreen::setMonitors(std::vector<Monitor> monitors) {
  if (monitors.empty()) return;
  monitors_ = std::move(monitors);
  screen_ = {};
  // Monitors {0, 0, 800, 600} and {800, 0, 1824, 768} give a screen of 1824 by 768; the strip
  // below the first belongs to no monitor but is still part of the picture.
  for (const Monitor& m : monitors_) {
    screen_.right = std::max(screen_.right, m.rect.right);
    screen_.bottom = std::max(screen_.bottom, m.rect.bottom);
  }
}

gdi::Rect HeadlessScreen::screenRect() { return screen_; }

Metrics HeadlessScreen::metricsAt(const gdi::Rect& where) {
  // A window that lies on no monitor is measured by the primary one.
  const Monitor* m = MonitorUnder(monitors_, where);
  return MetricsOf(m ? *m : monitors_.front());
}

void HeadlessScreen::windowChanged(const TopLevel& window) { windows_[window.hwnd] = window; }

void HeadlessScreen::windowDestroyed(HWND hwnd) {
  windows_.erase(hwnd);
  stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), hwnd), stacking_.end());
}

void HeadlessScreen::restack(const std::vector<HWND>& stacking) { stacking_ = stacking; }

void HeadlessScreen::present(HWND, const gdi::Surface&, const gdi::Rect&) {
  // The picture is put together from the surfaces when it is asked for; nothing to copy.
}

InputEvent HeadlessScreen::waitForInput() {
  if (!source_) {
    InputEvent end;
    end.kind = InputEvent::Kind::EndOfInput;
    return end;
  }
  return source_->next();
}

std::vector<gdi::Pixel> HeadlessScreen::picture() const {
  int w = screen_.width(), h = screen_.height();
  std::vector<gdi::Pixel> out(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0), kDesktopColor);
  gdi::Rect screen{0, 0, w, h};
  for (HWND hwnd : stacking_) {
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || !it->second.visible || !it->second.surface) continue;
    const TopLevel& t = it->second;
    const gdi::Surface& s = *t.surface;
    // Window-relative to screen coordinates, then clipped. A window at left -10 with a surface 100
    // wide covers screen columns 0 to 90, which are read from surface columns 10 to 100.
    gdi::Rect onScreen = s.area.offset(t.rect.left, t.rect.top).intersect(screen);
    s.materialize(onScreen.offset(-t.rect.left, -t.rect.top));
    for (int y = onScreen.top; y < onScreen.bottom; ++y) {
      const gdi::Pixel* from = s.pixel(onScreen.left - t.rect.left, y - t.rect.top);
      // The picture's rows are `w` pixels apart with no padding, the layout that WritePng expects.
      gdi::Pixel* to = out.data() + static_cast<size_t>(y) * w + onScreen.left;
      std::transform(from, from + onScreen.width(), to, gdi::RgbOf);
    }
  }
  return out;
}

bool HeadlessScreen::writePng(const std::string& path) const {
  return WritePng(path, picture(), screen_.width(), screen_.height());
}

}  // namespace screen
