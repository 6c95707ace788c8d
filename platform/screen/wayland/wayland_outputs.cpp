// The compositor's outputs: their modes, physical sizes and scales, and what the
// window system's screen and metrics are made of them.
//
// Wayland tells a client nothing of where its windows are. The window system's screen
// is one virtual screen with the outputs side by side, in our pixels; each window is
// placed in it by the window system and shown by the compositor wherever it decides.
// A window that the compositor shows on another output is moved onto that output's
// place in the virtual screen, so that it measures by that output.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/screen/dpi_setting.h"
#include "platform/screen/monitors.h"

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
  static_cast<Output*>(data)->state->push(e);
}

void OnScale(void* data, wl_output*, int32_t factor) { static_cast<Output*>(data)->scale = std::max(factor, 1); }

const wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone, OnScale};

void OnPreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) { *static_cast<uint32_t*>(data) = scale; }
const wp_fractional_scale_v1_listener kFractionalScaleListener = {OnPreferredScale};

// The scale that a compositor of fractional scaling prefers for a new surface, in
// 120ths; 0 when it says none before the surface is shown (it need not).
uint32_t PreferredScale(WaylandScreen::State& s) {
  uint32_t preferred = 0;
  wl_surface* surface = wl_compositor_create_surface(s.compositor);
  wp_fractional_scale_v1* f = wp_fractional_scale_manager_v1_get_fractional_scale(s.fractionalScale, surface);
  wp_fractional_scale_v1_add_listener(f, &kFractionalScaleListener, &preferred);
  wl_display_roundtrip(s.display);
  wp_fractional_scale_v1_destroy(f);
  wl_surface_destroy(surface);
  return preferred;
}

}  // namespace

void WaylandScreen::State::addOutput(uint32_t name, uint32_t version) {
  auto o = std::make_unique<Output>();
  o->state = this;
  o->name = name;
  o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 3u)));
  wl_output_add_listener(o->output, &kOutputListener, o.get());
  outputs.push_back(std::move(o));
}

void WaylandScreen::State::removeOutput(uint32_t name) {
  auto it = std::find_if(outputs.begin(), outputs.end(), [&](const auto& o) { return o->name == name; });
  if (it == outputs.end()) return;
  Output* gone = it->get();
  for (auto& [h, w] : windows) w->entered.erase(std::remove(w->entered.begin(), w->entered.end(), gone), w->entered.end());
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
    // Under fractional scaling an output's own pixels are ours (its scale is our density).
    double perLogical = fractional ? 1.0 : density / o->scale;
    Monitor m;
    m.rect = {left, 0, left + static_cast<int>(std::lround(o->shownWidth() * perLogical)),
              static_cast<int>(std::lround(o->shownHeight() * perLogical))};
    m.widthMm = o->shownWidthMm();
    m.heightMm = o->shownHeightMm();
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
  // The buffers are drawn at the compositor's preferred fractional scale where it says
  // one, else at the first output's scale; the window system's density is that
  // scale's, unless the user sets one (TAVRINEL_DPI). It is chosen once, at the start.
  uint32_t preferred = fractionalScale && viewporter ? PreferredScale(*this) : 0;
  fractional = preferred > 0;
  if (fractional) {
    scale120 = static_cast<int>(preferred);
  } else {
    Output* o = firstOutput();
    scale120 = (o ? o->scale : 1) * kScaleOne;
  }
  density = static_cast<double>(scale120) / kScaleOne;
}

gdi::Rect WaylandScreen::screenRect() {
  gdi::Rect all;
  for (const Monitor& m : s_->monitors()) all = all.unite(m.rect);
  return all;
}

gdi::Rect WaylandScreen::primaryMonitorRect() { return s_->monitors().front().rect; }

int WaylandScreen::dpi() {
  char scaled[16];
  std::snprintf(scaled, sizeof scaled, "%d", static_cast<int>(std::lround(s_->density * 96)));
  return DpiSetting(scaled, "the Wayland output's scale");
}

Metrics WaylandScreen::metricsAt(const gdi::Rect& where) {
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
