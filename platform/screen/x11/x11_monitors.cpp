// The monitors, and which monitor's size a window's physical metrics come from.
#include <algorithm>

#include "platform/screen/monitors.h"
#include "platform/screen/x11/x11_monitors.h"
#include "platform/screen/x11/x11_screen_state.h"

#include <xcb/randr.h>

namespace screen {

struct MonitorQuery {
  // First round.
  xcb_randr_get_screen_resources_current_cookie_t resources{};
  xcb_randr_get_output_primary_cookie_t primary{};
  xcb_randr_get_monitors_cookie_t monitors{};
  bool askedMonitors = false;
  // Second round: every output and every CRTC of the screen, at once.
  xcb_randr_output_t primaryOutput = 0;
  std::vector<std::pair<xcb_randr_output_t, xcb_randr_get_output_info_cookie_t>> outputs;
  base::SortedMap<xcb_randr_crtc_t, xcb_randr_get_crtc_info_cookie_t> crtcs;
  XcbReply<xcb_randr_get_monitors_reply_t> monitorList;
};

namespace {

// RandR 1.5 monitors: those the desktop (or `xrandr --setmonitor`) defined, with the
// size they were given, each in place of the outputs it names; and for every other lit
// CRTC the monitor that `crtcs` has for it (the server itself would make up a size for
// an output that knows none, and give a turned one's the wrong way round).
std::vector<MonitorInfo> RandrMonitors(const xcb_randr_get_monitors_reply_t& list, const std::vector<MonitorInfo>& crtcs) {
  std::vector<MonitorInfo> monitors;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(&list); it.rem; xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t& info = *it.data;
    if (info.width <= 0 || info.height <= 0) continue;
    MonitorInfo m;
    m.rect = {info.x, info.y, info.x + info.width, info.y + info.height};
    if (info.automatic) {
      auto crtc = std::find_if(crtcs.begin(), crtcs.end(), [&](const MonitorInfo& o) { return o.rect == m.rect; });
      if (crtc != crtcs.end()) m = *crtc;
    } else {
      m.widthMm = static_cast<int>(info.width_in_millimeters);
      m.heightMm = static_cast<int>(info.height_in_millimeters);
    }
    if (info.primary) monitors.insert(monitors.begin(), m);
    else monitors.push_back(m);
  }
  return monitors;
}

}  // namespace

std::shared_ptr<MonitorQuery> AskMonitors(Connection& c) {
  // Not make_shared: its control block, built without RTTI, calls into libstdc++.so,
  // which the program does not load (cmake/cxx_runtime.cmake).
  std::shared_ptr<MonitorQuery> q(new MonitorQuery);
  if (!c.randr) return q;
  auto root = static_cast<xcb_window_t>(c.root);
  q->resources = xcb_randr_get_screen_resources_current(c.xcb, root);
  q->primary = xcb_randr_get_output_primary(c.xcb, root);
  if (c.randr15) {
    q->monitors = xcb_randr_get_monitors(c.xcb, root, 1);
    q->askedMonitors = true;
  }
  return q;
}

std::shared_ptr<MonitorQuery> AskMonitorsBeforeVersion(Connection& c) {
  std::shared_ptr<MonitorQuery> q(new MonitorQuery);  // see AskMonitors
  auto root = static_cast<xcb_window_t>(c.root);
  q->resources = xcb_randr_get_screen_resources_current(c.xcb, root);
  q->primary = xcb_randr_get_output_primary(c.xcb, root);
  q->monitors = xcb_randr_get_monitors(c.xcb, root, 1);
  q->askedMonitors = true;
  return q;
}

void KeepMonitorsAnswered(Connection& c, std::shared_ptr<MonitorQuery>& q) {
  if (!q) return;
  if (!c.randr) {
    xcb_discard_reply(c.xcb, q->resources.sequence);
    xcb_discard_reply(c.xcb, q->primary.sequence);
  }
  if (!c.randr15 && q->askedMonitors) {
    xcb_discard_reply(c.xcb, q->monitors.sequence);
    q->askedMonitors = false;
  }
  if (!c.randr) q.reset();
}

void AskMonitorDetails(Connection& c, MonitorQuery& q) {
  if (!c.randr) return;
  auto res = TakeReply(c.xcb, q.resources, xcb_randr_get_screen_resources_current_reply);
  if (auto primary = TakeReply(c.xcb, q.primary, xcb_randr_get_output_primary_reply)) q.primaryOutput = primary->output;
  if (q.askedMonitors) q.monitorList = TakeReply(c.xcb, q.monitors, xcb_randr_get_monitors_reply);
  if (!res) return;
  const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(res.get());
  for (int i = 0; i < xcb_randr_get_screen_resources_current_outputs_length(res.get()); ++i)
    q.outputs.emplace_back(outputs[i], xcb_randr_get_output_info(c.xcb, outputs[i], res->config_timestamp));
  const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(res.get());
  for (int i = 0; i < xcb_randr_get_screen_resources_current_crtcs_length(res.get()); ++i)
    q.crtcs.try_emplace(crtcs[i], xcb_randr_get_crtc_info(c.xcb, crtcs[i], res->config_timestamp));
}

std::vector<MonitorInfo> TakeMonitors(Connection& c, MonitorQuery& q) {
  // Before RandR 1.5, and for the CRTCs that RandR 1.5's automatic monitors stand for:
  // one monitor for each lit CRTC, sized by its first output that knows its size.
  base::SortedMap<xcb_randr_crtc_t, XcbReply<xcb_randr_get_crtc_info_reply_t>> crtcInfo;
  for (auto& [id, cookie] : q.crtcs) crtcInfo[id] = TakeReply(c.xcb, cookie, xcb_randr_get_crtc_info_reply);
  std::vector<MonitorInfo> monitors;
  for (auto& [id, cookie] : q.outputs) {
    auto out = TakeReply(c.xcb, cookie, xcb_randr_get_output_info_reply);
    if (!out || out->connection != XCB_RANDR_CONNECTION_CONNECTED || !out->crtc) continue;
    auto found = crtcInfo.find(out->crtc);
    if (found == crtcInfo.end()) continue;
    const auto& crtc = found->second;
    if (!crtc || !crtc->mode || !crtc->width || !crtc->height) continue;
    MonitorInfo m;
    m.rect = {crtc->x, crtc->y, crtc->x + static_cast<int>(crtc->width), crtc->y + static_cast<int>(crtc->height)};
    m.widthMm = static_cast<int>(out->mm_width);
    m.heightMm = static_cast<int>(out->mm_height);
    m.rotated = (crtc->rotation & (XCB_RANDR_ROTATION_ROTATE_90 | XCB_RANDR_ROTATION_ROTATE_270)) != 0;
    // Outputs that mirror one CRTC show one monitor: the first that knows its size counts.
    auto same = std::find_if(monitors.begin(), monitors.end(), [&](const MonitorInfo& o) { return o.rect == m.rect; });
    if (same != monitors.end()) {
      if (same->widthMm <= 0 || same->heightMm <= 0) *same = m;
    } else if (id == q.primaryOutput) {
      monitors.insert(monitors.begin(), m);
    } else {
      monitors.push_back(m);
    }
  }
  q.outputs.clear();
  q.crtcs.clear();
  if (q.monitorList) {
    std::vector<MonitorInfo> defined = RandrMonitors(*q.monitorList, monitors);
    q.monitorList.reset();
    if (!defined.empty()) return defined;
  }
  return monitors;
}

std::vector<gdi::Rect> StartMonitorPlaces(Connection& c) {
  std::vector<gdi::Rect> places;
  if (c.startMonitors && c.startMonitors->monitorList)
    for (const MonitorInfo& m : RandrMonitors(*c.startMonitors->monitorList, {})) places.push_back(m.rect);
  return places;
}

std::vector<MonitorInfo> QueryMonitors(Connection& c) {
  if (!c.randr) return {};
  std::shared_ptr<MonitorQuery> q = std::move(c.startMonitors);
  if (!q) {
    q = AskMonitors(c);
    AskMonitorDetails(c, *q);
  }
  return TakeMonitors(c, *q);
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
