// The compositor's outputs: their modes, physical sizes and scales, and what the
// window system's screen and metrics are made of them.
//
// Wayland tells a client nothing of where its windows are. The window system's screen
// is one virtual screen with the outputs side by side, in our pixels; each window is
// placed in it by the window system and shown by the compositor wherever it decides.
// A window that the compositor shows on another output is moved onto that output's
// place in the virtual screen, so that it measures by that output.
#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "platform/screen/dpi_setting.h"
#include "platform/screen/monitors.h"

#include "platform/screen/wayland/wayland_rounding.h"
#include "platform/screen/wayland/wayland_state.h"

namespace screen {

namespace {

constexpr int kFallbackWidth = 1024, kFallbackHeight = 768;  // before any output is known

void OnGeometry(void* data, wl_output*, int32_t, int32_t, int32_t widthMm, int32_t heightMm, int32_t, const char*,
                const char*, int32_t transform) {
  auto& o = *static_cast<Output*>(data);
  o.widthMm = std::max(widthMm, 0);
  o.heightMm = std::max(heightMm, 0);
  o.transform = transform;
}

void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto& o = *static_cast<Output*>(data);
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  o.modeWidth = width;
  o.modeHeight = height;
}

// An output came or changed: the window system looks again at the monitor under each
// of its windows.
void OnDone(void* data, wl_output*) {
  InputEvent e;
  e.kind = InputEvent::Kind::DisplaysChanged;
  WaylandScreen::State& s = *static_cast<Output*>(data)->state;
  s.push(e);
  // The outputs our windows are on may be at another scale now.
  s.followOutputs();
}

void OnScale(void* data, wl_output*, int32_t factor) { static_cast<Output*>(data)->scale = std::max(factor, 1); }

const wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone, OnScale};

void OnXdgPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
void OnXdgLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  auto& o = *static_cast<Output*>(data);
  o.logicalWidth = std::max(width, 0);
  o.logicalHeight = std::max(height, 0);
}
void OnXdgDone(void* data, zxdg_output_v1*) { OnDone(data, nullptr); }
void OnXdgName(void*, zxdg_output_v1*, const char*) {}
void OnXdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {OnXdgPosition, OnXdgLogicalSize, OnXdgDone, OnXdgName,
                                                    OnXdgDescription};

// Millimetres for `pixels` of an output that reports no physical size (0, or -1 as
// KWin's nested output does): as an X server makes them for a screen whose monitor
// gave none, from the density the desktop uses, 96 dots per inch times the scale.
int FallbackMm(int pixels, int scale120) {
  return RoundedToInt(pixels * 25.4 * kScaleOne / (96.0 * scale120));
}

}  // namespace

void WaylandScreen::State::addOutput(uint32_t name, uint32_t version) {
  auto o = std::make_unique<Output>();
  o->state = this;
  o->name = name;
  o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 3u)));
  wl_output_add_listener(o->output, &kOutputListener, o.get());
  if (xdgOutputs) bindXdgOutput(*o);
  outputs.push_back(std::move(o));
}

void WaylandScreen::State::bindXdgOutput(Output& o) {
  if (o.xdgOutput) return;
  o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs, o.output);
  zxdg_output_v1_add_listener(o.xdgOutput, &kXdgOutputListener, &o);
}

int WaylandScreen::State::outputScale120(const Output* o) const {
  if (!o) return kScaleOne;
  const int integer = o->scale * kScaleOne;
  // The logical size corrects the integer scale only where a buffer can be shown at
  // another scale than a whole one.
  if (!viewporter || o->logicalWidth <= 0 || o->shownWidth() <= 0) return integer;
  int measured = RoundedToInt(static_cast<double>(o->shownWidth()) * kScaleOne / o->logicalWidth);
  // A logical size rounded to whole pixels is no other scale.
  return std::abs(measured - integer) <= 1 ? integer : std::clamp(measured, kScaleOne / 4, 8 * kScaleOne);
}

void WaylandScreen::State::removeOutput(uint32_t name) {
  auto it = std::find_if(outputs.begin(), outputs.end(), [&](const auto& o) { return o->name == name; });
  if (it == outputs.end()) return;
  Output* gone = it->get();
  for (auto& [h, w] : windows) w->entered.erase(std::remove(w->entered.begin(), w->entered.end(), gone), w->entered.end());
  if ((*it)->xdgOutput) zxdg_output_v1_destroy((*it)->xdgOutput);
  if ((*it)->output) wl_output_destroy((*it)->output);
  outputs.erase(it);
  InputEvent e;
  e.kind = InputEvent::Kind::DisplaysChanged;
  push(e);
}

Output* WaylandScreen::State::firstOutput() {
  for (auto& o : outputs)
    if (o->modeWidth > 0 && o->modeHeight > 0) return o.get();
  return nullptr;
}

std::vector<Monitor> WaylandScreen::State::monitors() {
  // Side by side, left to right in the order the compositor named them, each its
  // logical size (its pixels over its scale) in our pixels.
  std::vector<Monitor> list;
  int left = 0;
  for (auto& o : outputs) {
    if (o->modeWidth <= 0 || o->modeHeight <= 0) continue;
    const int scale = outputScale120(o.get());
    Monitor m;
    m.rect = {left, 0, left + RoundedToInt(o->shownWidth() * density * kScaleOne / scale),
              RoundedToInt(o->shownHeight() * density * kScaleOne / scale)};
    m.widthMm = o->shownWidthMm() > 0 ? o->shownWidthMm() : FallbackMm(o->shownWidth(), scale);
    m.heightMm = o->shownHeightMm() > 0 ? o->shownHeightMm() : FallbackMm(o->shownHeight(), scale);
    list.push_back(m);
    left = m.rect.right;
  }
  if (list.empty()) list.push_back({{0, 0, kFallbackWidth, kFallbackHeight}, 0, 0});
  return list;
}

gdi::Rect WaylandScreen::State::outputRect(const Output* output) {
  std::vector<Monitor> list = monitors();
  size_t k = 0;
  for (auto& o : outputs) {
    if (o->modeWidth <= 0 || o->modeHeight <= 0) continue;
    if (o.get() == output && k < list.size()) return list[k].rect;
    ++k;
  }
  return list.front().rect;
}

void WaylandScreen::State::chooseDensity() {
  // Until the main window is shown, the first output's scale: where the compositor
  // has one output (or outputs of one scale) that is the scale the window is shown at,
  // and its first picture needs drawing only once.
  scale120 = outputScale120(firstOutput());
  density = static_cast<double>(scale120) / kScaleOne;
}

void WaylandScreen::State::followOutput(WlWin& w) {
  // Where the compositor offers fractional scaling, its preferred scale for the
  // window's surface decides (OnPreferredScale); else the scale of the output that
  // last showed it. A surface on no output yet has no scale of its own (KWin says 1
  // for it at first). A pop-up menu keeps the scale of where it opened.
  if (!w.toplevel || w.entered.empty()) return;
  if (!w.fractional) changeScale(w, outputScale120(w.entered.back()));
  else if (w.preferred120 > 0) changeScale(w, w.preferred120);
}

void WaylandScreen::State::followOutputs() {
  for (auto& [h, w] : windows) followOutput(*w);
}

void WaylandScreen::State::changeScale(WlWin& w, int to120) {
  // Without wp_viewporter only whole scales can be shown.
  if (!viewporter) to120 = std::max(kScaleOne, (to120 + kScaleOne / 2) / kScaleOne * kScaleOne);
  const int from120 = w.scale120;
  if (to120 <= 0 || to120 == from120) return;
  // The main window's scale is our screen's: every place on it is multiplied, as the
  // window system does with its own on hearing of it, which it does before anything
  // else. The window's size, and any place on it, is in its own pixels.
  const bool screenToo = w.hwnd == densityWindow;
  const HWND hwnd = w.hwnd;
  auto place = [&](int v) { return screenToo ? RescaledLength(v, from120, to120) : v; };
  auto onWindow = [&](int v, int origin, int newOrigin) { return newOrigin + RescaledLength(v - origin, from120, to120); };
  const gdi::Rect was = w.rect;
  const int left = place(was.left), top = place(was.top);
  if (screenToo) {
    scale120 = to120;
    density = static_cast<double>(scale120) / kScaleOne;
    for (auto& [h, o] : windows) {
      if (o.get() == &w) continue;
      o->rect = {place(o->rect.left), place(o->rect.top), place(o->rect.left) + o->rect.width(),
                 place(o->rect.top) + o->rect.height()};
      o->anchor = RescaledRect(o->anchor, from120, to120);
    }
  }
  w.scale120 = to120;
  w.rect = {left, top, left + RescaledLength(was.width(), from120, to120),
            top + RescaledLength(was.height(), from120, to120)};
  w.anchor = RescaledRect(w.anchor, from120, to120);
  w.geometryWidth = w.geometryHeight = 0;
  if (pointerOn == &w) {
    pointerX = onWindow(pointerX, was.left, left);
    pointerY = onWindow(pointerY, was.top, top);
  } else {
    pointerX = place(pointerX);
    pointerY = place(pointerY);
  }
  for (InputEvent& e : pending) {
    if (e.window == hwnd) {
      e.x = onWindow(e.x, was.left, left);
      e.y = onWindow(e.y, was.top, top);
      e.rect = {place(e.rect.left), place(e.rect.top), place(e.rect.left) + RescaledLength(e.rect.width(), from120, to120),
                place(e.rect.top) + RescaledLength(e.rect.height(), from120, to120)};
      e.area = RescaledRect(e.area, from120, to120);
    } else {
      e.x = place(e.x);
      e.y = place(e.y);
      e.rect = {place(e.rect.left), place(e.rect.top), place(e.rect.left) + e.rect.width(),
                place(e.rect.top) + e.rect.height()};
    }
  }
  sendSizeLimits(w);
  InputEvent e;
  e.kind = InputEvent::Kind::DensityChanged;
  e.window = hwnd;
  e.screenToo = screenToo;
  char scaled[16];
  std::snprintf(scaled, sizeof scaled, "%d", RoundedToInt(96.0 * to120 / kScaleOne));
  e.dpi = DpiSetting(scaled, "the Wayland output's scale");
  e.from = from120;
  e.to = to120;
  // Before every input not yet handed out, after the changes that came before it.
  auto at = pending.begin();
  while (at != pending.end() && at->kind == InputEvent::Kind::DensityChanged) ++at;
  pending.insert(at, e);
}

gdi::Rect WaylandScreen::screenRect() {
  s_->settle();
  gdi::Rect all;
  for (const Monitor& m : s_->monitors()) all = all.unite(m.rect);
  return all;
}

gdi::Rect WaylandScreen::primaryMonitorRect() {
  s_->settle();
  return s_->monitors().front().rect;
}

int WaylandScreen::dpi() {
  s_->settle();
  // As changeScale says it when the scale changes.
  char scaled[16];
  std::snprintf(scaled, sizeof scaled, "%d", RoundedToInt(s_->density * 96));
  return DpiSetting(scaled, "the Wayland output's scale");
}

Metrics WaylandScreen::metricsAt(const gdi::Rect& where) {
  s_->settle();
  std::vector<Monitor> list = s_->monitors();
  const Monitor* m = MonitorUnder(list, where);
  Metrics metrics = MetricsOf(m ? *m : list.front());
  // An output's own pixels, whatever our density.
  std::vector<Output*> known;
  for (auto& o : s_->outputs)
    if (o->modeWidth > 0 && o->modeHeight > 0) known.push_back(o.get());
  size_t k = static_cast<size_t>((m ? m : &list.front()) - list.data());
  if (k < known.size()) {
    metrics.widthPixels = known[k]->shownWidth();
    metrics.heightPixels = known[k]->shownHeight();
  }
  return metrics;
}

}  // namespace screen
