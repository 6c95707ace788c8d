// Which monitor's size a window's physical metrics come from.
#include "platform/screen/x11/x11_screen.h"

namespace screen {

namespace {

long long Overlap(const gdi::Rect& a, const gdi::Rect& b) {
  gdi::Rect r = a.intersect(b);
  return static_cast<long long>(r.width()) * r.height();
}

}  // namespace

Metrics SelectMetrics(const std::vector<MonitorInfo>& monitors, const Metrics& screenWide, const gdi::Rect& where) {
  const MonitorInfo* chosen = nullptr;
  int cx = where.left + (where.right - where.left) / 2;
  int cy = where.top + (where.bottom - where.top) / 2;
  for (const MonitorInfo& m : monitors)
    if (m.rect.contains(cx, cy)) {
      chosen = &m;
      break;
    }
  if (!chosen) {
    long long best = 0;
    for (const MonitorInfo& m : monitors)
      if (long long o = Overlap(m.rect, where); o > best) {
        best = o;
        chosen = &m;
      }
  }
  if (!chosen && !monitors.empty()) chosen = &monitors.front();
  if (chosen) {
    int mmW = chosen->rotated ? chosen->heightMm : chosen->widthMm;
    int mmH = chosen->rotated ? chosen->widthMm : chosen->heightMm;
    if (mmW > 0 && mmH > 0) return Metrics{chosen->rect.width(), chosen->rect.height(), mmW, mmH};
  }
  return screenWide;
}

}  // namespace screen
