// The monitors, and which monitor's size a window's physical metrics come from.
#include <algorithm>

#include "platform/screen/monitors.h"
#include "platform/screen/x11/x11_owners.h"
#include "platform/screen/x11/x11_screen_state.h"

namespace screen {

namespace {

using MonitorList = std::unique_ptr<XRRMonitorInfo, FreeWith<XRRFreeMonitors>>;

// RandR 1.5 monitors: those the desktop (or `xrandr --setmonitor`) defined, with the
// size they were given, each in place of the outputs it names; and for every other lit
// CRTC the monitor that `crtcs` has for it (the server itself would make up a size for
// an output that knows none, and give a turned one's the wrong way round).
std::vector<MonitorInfo> QueryRandrMonitors(Connection& c, const std::vector<MonitorInfo>& crtcs) {
  std::vector<MonitorInfo> monitors;
  int count = 0;
  MonitorList list{XRRGetMonitors(c.dpy, c.root, True, &count)};
  if (!list) return monitors;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& info = list.get()[i];
    if (info.width <= 0 || info.height <= 0) continue;
    MonitorInfo m;
    m.rect = {info.x, info.y, info.x + info.width, info.y + info.height};
    if (info.automatic) {
      auto crtc = std::find_if(crtcs.begin(), crtcs.end(), [&](const MonitorInfo& o) { return o.rect == m.rect; });
      if (crtc != crtcs.end()) m = *crtc;
    } else {
      m.widthMm = info.mwidth;
      m.heightMm = info.mheight;
    }
    if (info.primary) monitors.insert(monitors.begin(), m);
    else monitors.push_back(m);
  }
  return monitors;
}

// Before RandR 1.5: one monitor for each lit CRTC, sized by its first output that knows
// its size.
std::vector<MonitorInfo> QueryCrtcMonitors(Connection& c) {
  std::vector<MonitorInfo> monitors;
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

}  // namespace

std::vector<MonitorInfo> QueryMonitors(Connection& c) {
  if (!c.randr) return {};
  int major = 0, minor = 0;
  XRRQueryVersion(c.dpy, &major, &minor);  // answered from what the connection already asked
  std::vector<MonitorInfo> crtcs = QueryCrtcMonitors(c);
  if (major > 1 || (major == 1 && minor >= 5)) {
    std::vector<MonitorInfo> monitors = QueryRandrMonitors(c, crtcs);
    if (!monitors.empty()) return monitors;
  }
  return crtcs;
}

gdi::Rect PlacementMonitor(const std::vector<MonitorInfo>& monitors, int pointerX, int pointerY, const gdi::Rect& screen) {
  for (const MonitorInfo& m : monitors)
    if (m.rect.contains(pointerX, pointerY)) return m.rect;
  return monitors.empty() ? screen : monitors.front().rect;
}

Metrics SelectMetrics(const std::vector<MonitorInfo>& monitors, const Metrics& screenWide, const gdi::Rect& where) {
  if (monitors.empty()) return screenWide;
  // The monitor the window lies mostly on, by the rule every screen follows; else the primary.
  std::vector<Monitor> places;
  for (const MonitorInfo& m : monitors) places.push_back(Monitor{m.rect, 0, 0});
  const Monitor* under = MonitorUnder(places, where);
  const MonitorInfo& chosen = under ? monitors[under - places.data()] : monitors.front();
  int mmW = chosen.rotated ? chosen.heightMm : chosen.widthMm;
  int mmH = chosen.rotated ? chosen.widthMm : chosen.heightMm;
  if (mmW > 0 && mmH > 0) return Metrics{chosen.rect.width(), chosen.rect.height(), mmW, mmH};
  return screenWide;
}

}  // namespace screen
