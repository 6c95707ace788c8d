// The monitors, and which monitor's size a window's physical metrics come from.
#include <algorithm>

#include "platform/screen/x11/x11_owners.h"
#include "platform/screen/x11/x11_screen_state.h"

namespace screen {

namespace {

long long Overlap(const gdi::Rect& a, const gdi::Rect& b) {
  gdi::Rect r = a.intersect(b);
  return static_cast<long long>(r.width()) * r.height();
}

}  // namespace

std::vector<MonitorInfo> QueryMonitors(Connection& c) {
  std::vector<MonitorInfo> monitors;
  if (!c.randr) return monitors;
  ScreenResources res{XRRGetScreenResourcesCurrent(c.dpy, c.root)};
  if (!res) return monitors;
  RROutput primary = XRRGetOutputPrimary(c.dpy, c.root);
  for (int i = 0; i < res->noutput; ++i) {
    OutputInfo out{XRRGetOutputInfo(c.dpy, res.get(), res->outputs[i])};
    if (!out || out->connection != RR_Connected || !out->crtc) continue;
    CrtcInfo crtc{XRRGetCrtcInfo(c.dpy, res.get(), out->crtc)};
    if (!crtc || !crtc->mode || !crtc->width || !crtc->height) continue;
    MonitorInfo m;
    m.rect = {crtc->x, crtc->y, crtc->x + static_cast<int>(crtc->width), crtc->y + static_cast<int>(crtc->height)};
    m.widthMm = static_cast<int>(out->mm_width);
    m.heightMm = static_cast<int>(out->mm_height);
    m.rotated = (crtc->rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
    // Outputs that mirror one CRTC show one monitor: the first that knows its size counts.
    auto same = std::find_if(monitors.begin(), monitors.end(), [&](const MonitorInfo& o) { return o.rect == m.rect; });
    if (same != monitors.end()) {
      if (same->widthMm <= 0 || same->heightMm <= 0) *same = m;
    } else if (res->outputs[i] == primary) {
      monitors.insert(monitors.begin(), m);
    } else {
      monitors.push_back(m);
    }
  }
  return monitors;
}

gdi::Rect PlacementMonitor(const std::vector<MonitorInfo>& monitors, int pointerX, int pointerY, const gdi::Rect& screen) {
  for (const MonitorInfo& m : monitors)
    if (m.rect.contains(pointerX, pointerY)) return m.rect;
  return monitors.empty() ? screen : monitors.front().rect;
}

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
