// Our windows on the compositor: roles (xdg_toplevel, xdg_popup), configuring, and
// pixels going to the compositor, paced by its frame callbacks.
#include <algorithm>
#include <optional>

#include "platform/screen/title_text.h"
#include "platform/screen/wayland/wayland_state.h"

namespace screen {

namespace {

using Kind = InputEvent::Kind;

// ---- listeners ----------------------------------------------------------------------------

void OnSurfaceConfigure(void* data, xdg_surface*, uint32_t serial) {
  auto& w = *static_cast<WlWin*>(data);
  w.state->onSurfaceConfigure(w, serial);
}
const xdg_surface_listener kXdgSurfaceListener = {OnSurfaceConfigure};

void OnToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
  auto& w = *static_cast<WlWin*>(data);
  w.offeredWidth = std::max(width, 0);
  w.offeredHeight = std::max(height, 0);
  w.offeredResizing = w.offeredFixed = w.offeredActive = false;
  for (auto* p = static_cast<const uint32_t*>(states->data);
       reinterpret_cast<const char*>(p) < static_cast<const char*>(states->data) + states->size; ++p) {
    switch (*p) {
      case XDG_TOPLEVEL_STATE_RESIZING:
        w.offeredResizing = true;
        break;
      case XDG_TOPLEVEL_STATE_ACTIVATED:
        w.offeredActive = true;
        break;
      case XDG_TOPLEVEL_STATE_MAXIMIZED:
      case XDG_TOPLEVEL_STATE_FULLSCREEN:
        w.offeredFixed = true;
        break;
      default:
        break;
    }
  }
}

void OnToplevelClose(void* data, xdg_toplevel*) {
  // The compositor's close (its close button, a key of its own, a task bar's menu): to
  // the window system a close request, which it makes WM_CLOSE.
  auto& w = *static_cast<WlWin*>(data);
  InputEvent e;
  e.kind = Kind::CloseRequest;
  e.window = w.hwnd;
  w.state->push(e);
}

}  // namespace

const xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose};

namespace {

void OnPopupConfigure(void* data, xdg_popup*, int32_t x, int32_t y, int32_t, int32_t) {
  // Where the compositor put the menu against its parent: ours to follow, so that the
  // pointer over it lands on its items.
  auto& w = *static_cast<WlWin*>(data);
  WaylandScreen::State& s = *w.state;
  WlWin* parent = s.find(w.parent);
  if (!parent) return;
  int left = parent->rect.left + parent->shownArea.left + parent->toOurs(x);
  int top = parent->rect.top + parent->shownArea.top + parent->toOurs(y);
  if (left == w.rect.left && top == w.rect.top) return;
  w.rect = {left, top, left + w.rect.width(), top + w.rect.height()};
  s.pushConfigured(w.hwnd, w.rect);
}

void OnPopupDone(void* data, xdg_popup*) {
  auto& w = *static_cast<WlWin*>(data);
  // Taken away before it was ever configured: its grab was refused. Once more with the
  // last press, where that is not what was refused.
  WaylandScreen::State& s = *w.state;
  if (!w.configured && s.pressSerial && w.grabbedWith != s.pressSerial && s.askGrabAgain(w)) return;
  // The compositor took the menu away (a press outside our windows, say): to the window
  // system that is a press away from the menus, which closes them.
  InputEvent e;
  e.kind = Kind::ButtonDown;
  e.x = e.y = -32768;
  e.time = w.state->lastKeyTime;
  w.state->push(e);
  e.kind = Kind::ButtonUp;
  w.state->push(e);
}

const xdg_popup_listener kPopupListener = {OnPopupConfigure, OnPopupDone};

void OnFrameDone(void* data, wl_callback* callback, uint32_t) {
  auto& w = *static_cast<WlWin*>(data);
  wl_callback_destroy(callback);
  if (w.frame == callback) w.frame = nullptr;
  w.state->commit(w);
}
const wl_callback_listener kFrameListener = {OnFrameDone};

void OnEnter(void* data, wl_surface*, wl_output* output) {
  auto& w = *static_cast<WlWin*>(data);
  WaylandScreen::State& s = *w.state;
  Output* entered = nullptr;
  for (auto& o : s.outputs)
    if (o->output == output) entered = o.get();
  if (!entered || std::find(w.entered.begin(), w.entered.end(), entered) != w.entered.end()) return;
  w.entered.push_back(entered);
  if (!w.toplevel) return;
  s.followOutput(w);
  // Shown on another output: the window goes to that output's place in our screen, at
  // the same place inside it, and measures by it from then on.
  gdi::Rect now = s.outputRect(entered);
  if (now.contains(w.rect.left + w.rect.width() / 2, w.rect.top + w.rect.height() / 2)) return;
  gdi::Rect was = s.outputRect(nullptr);
  for (const Monitor& m : s.monitors())
    if (m.rect.contains(w.rect.left + w.rect.width() / 2, w.rect.top + w.rect.height() / 2)) was = m.rect;
  int left = now.left + std::max(0, std::min(w.rect.left - was.left, now.width() - w.rect.width()));
  int top = now.top + std::max(0, std::min(w.rect.top - was.top, now.height() - w.rect.height()));
  w.rect = {left, top, left + w.rect.width(), top + w.rect.height()};
  s.pushConfigured(w.hwnd, w.rect);
}

void OnLeave(void* data, wl_surface*, wl_output* output) {
  auto& w = *static_cast<WlWin*>(data);
  w.entered.erase(std::remove_if(w.entered.begin(), w.entered.end(), [&](Output* o) { return o->output == output; }),
                  w.entered.end());
  // Still shown on another: that one's scale.
  if (w.toplevel) w.state->followOutput(w);
}

const wl_surface_listener kSurfaceListener = {OnEnter, OnLeave};

// The compositor's scale for one of our surfaces: the window's own (the main
// window's is our screen's too).
void OnPreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
  auto& w = *static_cast<WlWin*>(data);
  if (scale == 0 || scale > 8u * kScaleOne) return;
  w.preferred120 = static_cast<int>(scale);
  if (w.toplevel) w.state->followOutput(w);
}
const wp_fractional_scale_v1_listener kFractionalScaleListener = {OnPreferredScale};

// xdg_toplevel's resize edges for ours.
uint32_t XdgEdge(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::TopLeft:
      return XDG_TOPLEVEL_RESIZE_EDGE_TOP_LEFT;
    case ResizeEdge::Top:
      return XDG_TOPLEVEL_RESIZE_EDGE_TOP;
    case ResizeEdge::TopRight:
      return XDG_TOPLEVEL_RESIZE_EDGE_TOP_RIGHT;
    case ResizeEdge::Right:
      return XDG_TOPLEVEL_RESIZE_EDGE_RIGHT;
    case ResizeEdge::BottomRight:
      return XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_RIGHT;
    case ResizeEdge::Bottom:
      return XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM;
    case ResizeEdge::BottomLeft:
      return XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_LEFT;
    case ResizeEdge::Left:
      return XDG_TOPLEVEL_RESIZE_EDGE_LEFT;
  }
  return XDG_TOPLEVEL_RESIZE_EDGE_NONE;
}

bool SizesFromLeft(std::optional<ResizeEdge> e) {
  return e == ResizeEdge::Left || e == ResizeEdge::TopLeft || e == ResizeEdge::BottomLeft;
}
bool SizesFromTop(std::optional<ResizeEdge> e) {
  return e == ResizeEdge::Top || e == ResizeEdge::TopLeft || e == ResizeEdge::TopRight;
}

}  // namespace

// ---- roles -------------------------------------------------------------------------------

void WaylandScreen::State::show(WlWin& w) {
  w.surface = wl_compositor_create_surface(compositor);
  wl_surface_add_listener(w.surface, &kSurfaceListener, &w);
  if (w.kind == WindowKind::Normal && !find(densityWindow)) densityWindow = w.hwnd;
  // Each surface is given its logical size, so that its buffer holds device pixels at
  // any scale; only without wp_viewporter, a whole buffer scale (commit).
  if (viewporter) w.viewport = wp_viewporter_get_viewport(viewporter, w.surface);
  if (viewporter && fractionalScale) {
    w.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(fractionalScale, w.surface);
    wp_fractional_scale_v1_add_listener(w.fractional, &kFractionalScaleListener, &w);
  }
  w.bufferScale = 1;
  w.xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, w.surface);
  xdg_surface_add_listener(w.xdgSurface, &kXdgSurfaceListener, &w);
  w.configured = w.mapped = w.ackPending = w.holdForSize = w.sizeHandedOut = false;
  w.seenActive = w.hostActive = false;
  w.geometryWidth = w.geometryHeight = 0;
  w.buffers.forget();
  w.pending = nullptr;
  w.pendingDamage.clear();
  if (w.kind == WindowKind::Menu) {
    if (!makePopup(w, grabSerial)) return;
  } else {
    w.toplevel = xdg_surface_get_toplevel(w.xdgSurface);
    xdg_toplevel_add_listener(w.toplevel, &kToplevelListener, &w);
    xdg_toplevel_set_app_id(w.toplevel, "tavrinel");
    xdg_toplevel_set_title(w.toplevel, Latin1ToUtf8(w.title).c_str());
    if (w.kind == WindowKind::Dialog) {
      if (WlWin* o = find(w.owner); o && o->toplevel) xdg_toplevel_set_parent(w.toplevel, o->toplevel);
    }
    sendSizeLimits(w);
    if (decorations) {
      // Our frame is drawn by the window system: none from the compositor.
      w.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations, w.toplevel);
      zxdg_toplevel_decoration_v1_set_mode(w.decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
    }
  }
  // The first commit carries no buffer: the compositor answers with a configure. Sent
  // at once, so that the configure is on its way while the window system paints the
  // first picture, which waits for it.
  wl_surface_commit(w.surface);
  flushOut();
}

// A menu's role on its xdg_surface, asked to grab with `grabWith`; false where the
// window it opens from is not shown.
bool WaylandScreen::State::makePopup(WlWin& w, uint32_t grabWith) {
  // Placed against the parent's window geometry, which is our whole window: the menu
  // bar item or system-menu box that opened it is the anchor, and the compositor may
  // slide or flip the menu to keep it on its output.
  WlWin* parent = nullptr;
  for (auto& [h, o] : windows)
    if (o.get() != &w && o->kind == WindowKind::Menu && o->popup && o->owner == w.owner) parent = o.get();
  if (!parent) parent = find(w.owner);
  if (!parent || !parent->xdgSurface) return false;
  w.parent = parent->hwnd;
  // At the scale of the window it opens from, as the window system lays it out.
  if (WlWin* o = find(w.owner)) w.scale120 = o->scale120;
  int ox = parent->rect.left + parent->shownArea.left, oy = parent->rect.top + parent->shownArea.top;
  gdi::Rect a = w.anchor.empty() ? gdi::Rect{w.rect.left, w.rect.top, w.rect.left + 1, w.rect.top + 1} : w.anchor;
  xdg_positioner* pos = xdg_wm_base_create_positioner(wmBase);
  xdg_positioner_set_size(pos, std::max(w.logicalSize(w.rect.width()), 1),
                          std::max(w.logicalSize(w.rect.height()), 1));
  int ax = parent->toLogical(a.left - ox), ay = parent->toLogical(a.top - oy);
  xdg_positioner_set_anchor_rect(pos, ax, ay, std::max(parent->toLogical(a.width()), 1),
                                 std::max(parent->toLogical(a.height()), 1));
  // Our own placement, as an offset from the anchor's bottom-left corner.
  xdg_positioner_set_anchor(pos, XDG_POSITIONER_ANCHOR_BOTTOM_LEFT);
  xdg_positioner_set_gravity(pos, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
  xdg_positioner_set_offset(pos, parent->toLogical(w.rect.left - a.left), parent->toLogical(w.rect.top - a.bottom));
  xdg_positioner_set_constraint_adjustment(pos, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                    XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y |
                                                    XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
  w.popup = xdg_surface_get_popup(w.xdgSurface, parent->xdgSurface, pos);
  xdg_positioner_destroy(pos);
  xdg_popup_add_listener(w.popup, &kPopupListener, &w);
  // The grab of the press or key that opened it: keys come to the menu, and a press
  // anywhere else closes it.
  w.grabbedWith = grabWith;
  if (grabWith) xdg_popup_grab(w.popup, seat, grabWith);
  return true;
}

bool WaylandScreen::State::askGrabAgain(WlWin& w) {
  // Nothing has been attached yet: the surface takes a new xdg_surface and pop-up.
  xdg_popup_destroy(w.popup);
  w.popup = nullptr;
  xdg_surface_destroy(w.xdgSurface);
  w.xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, w.surface);
  xdg_surface_add_listener(w.xdgSurface, &kXdgSurfaceListener, &w);
  if (!makePopup(w, pressSerial)) return false;
  wl_surface_commit(w.surface);
  flushOut();
  return true;
}

void WaylandScreen::State::sendSizeLimits(WlWin& w) {
  if (!w.toplevel) return;
  if (w.kind == WindowKind::Dialog) {
    // A dialog keeps the size the window system gave it.
    int lw = w.logicalSize(w.rect.width()), lh = w.logicalSize(w.rect.height());
    xdg_toplevel_set_min_size(w.toplevel, lw, lh);
    xdg_toplevel_set_max_size(w.toplevel, lw, lh);
  } else {
    xdg_toplevel_set_min_size(w.toplevel, w.logicalSize(w.minTrackWidth), w.logicalSize(w.minTrackHeight));
  }
}

void WaylandScreen::State::hide(WlWin& w) {
  if (pointerOn == &w) pointerOn = nullptr;
  // Menus placed against this one go first: a parent may not go before its pop-ups.
  for (auto& [h, o] : windows)
    if (o.get() != &w && o->popup && o->parent == w.hwnd) hide(*o);
  if (w.frame) wl_callback_destroy(w.frame);
  if (w.decoration) zxdg_toplevel_decoration_v1_destroy(w.decoration);
  if (w.popup) xdg_popup_destroy(w.popup);
  if (w.toplevel) xdg_toplevel_destroy(w.toplevel);
  if (w.xdgSurface) xdg_surface_destroy(w.xdgSurface);
  if (w.fractional) wp_fractional_scale_v1_destroy(w.fractional);
  if (w.viewport) wp_viewport_destroy(w.viewport);
  if (w.surface) wl_surface_destroy(w.surface);
  w.frame = nullptr;
  w.decoration = nullptr;
  w.popup = nullptr;
  w.toplevel = nullptr;
  w.xdgSurface = nullptr;
  w.viewport = nullptr;
  w.fractional = nullptr;
  w.preferred120 = 0;
  w.surface = nullptr;
  w.entered.clear();
  w.pending = nullptr;
  w.configured = w.mapped = false;
}

void WaylandScreen::State::onSurfaceConfigure(WlWin& w, uint32_t serial) {
  w.ackSerial = serial;
  w.ackPending = true;
  bool first = !w.configured;
  w.configured = true;
  if (w.toplevel) {
    if (w.offeredActive != w.hostActive && (w.offeredActive || w.seenActive)) {
      // The compositor's activation is ours. Another window of ours may be activated
      // in the same breath: whether the keyboard left us is decided once all is read.
      w.hostActive = w.offeredActive;
      w.seenActive |= w.offeredActive;
      if (w.offeredActive) {
        InputEvent e;
        e.kind = Kind::FocusIn;
        e.window = w.hwnd;
        push(e);
        focusLeft = 0;
      } else {
        focusLeft = w.hwnd;
      }
    }
    if (!w.offeredResizing) w.resizeEdge.reset();
    // The logical size that our window covers (its buffer padded to it) is its size.
    int width =
        w.offeredWidth && w.offeredWidth != w.logicalSize(w.rect.width()) ? w.ourSize(w.offeredWidth) : w.rect.width();
    int height = w.offeredHeight && w.offeredHeight != w.logicalSize(w.rect.height()) ? w.ourSize(w.offeredHeight)
                                                                                      : w.rect.height();
    if (w.kind != WindowKind::Dialog && (width != w.rect.width() || height != w.rect.height())) {
      // A resize from the left or top keeps the opposite edge where it was; otherwise
      // the top-left corner stays, inside the screen where the window fits.
      gdi::Rect r = w.rect;
      gdi::Rect screen = outputRect(w.entered.empty() ? firstOutput() : w.entered.back());
      int left = SizesFromLeft(w.resizeEdge) ? r.right - width : r.left;
      int top = SizesFromTop(w.resizeEdge) ? r.bottom - height : r.top;
      if (w.offeredFixed) left = screen.left, top = screen.top;
      left = std::max(screen.left, std::min(left, screen.right - width));
      top = std::max(screen.top, std::min(top, screen.bottom - height));
      w.rect = {left, top, left + width, top + height};
      w.holdForSize = true;
      w.sizeHandedOut = false;
      pushConfigured(w.hwnd, w.rect);
      return;
    }
  }
  if (w.holdForSize) return;  // acked with the picture of the size asked for
  if (w.pending || (first && !w.mapped)) {
    commit(w);
  } else if (w.mapped) {
    // Nothing new to show: the ack goes alone.
    xdg_surface_ack_configure(w.xdgSurface, w.ackSerial);
    w.ackPending = false;
    wl_surface_commit(w.surface);
  }
}

// ---- pixels ------------------------------------------------------------------------------

void WaylandScreen::State::commit(WlWin& w) {
  if (!w.surface || !w.configured || w.frame || !w.pending || w.holdForSize) return;
  if (w.ackPending) {
    xdg_surface_ack_configure(w.xdgSurface, w.ackSerial);
    w.ackPending = false;
  }
  ShmBuffer* b = w.pending;
  if (!w.viewport && w.bufferScale != w.scale120 / kScaleOne) {
    w.bufferScale = w.scale120 / kScaleOne;
    wl_surface_set_buffer_scale(w.surface, w.bufferScale);
  }
  wl_surface_attach(w.surface, b->buffer, 0, 0);
  for (const gdi::Rect& r : w.pendingDamage.rects()) wl_surface_damage_buffer(w.surface, r.left, r.top, r.width(), r.height());
  int lw = std::max(w.logicalSize(b->width), 1), lh = std::max(w.logicalSize(b->height), 1);
  if (lw != w.geometryWidth || lh != w.geometryHeight) {
    // The window geometry is our whole window, frame and all, with the padding.
    xdg_surface_set_window_geometry(w.xdgSurface, 0, 0, lw, lh);
    if (w.viewport) wp_viewport_set_destination(w.viewport, lw, lh);
    // Opaque but for the padding, which covers less than a logical pixel.
    wl_region* opaque = wl_compositor_create_region(compositor);
    wl_region_add(opaque, 0, 0, b->width * kScaleOne / w.scale120, b->height * kScaleOne / w.scale120);
    wl_surface_set_opaque_region(w.surface, opaque);
    wl_region_destroy(opaque);
    w.geometryWidth = lw;
    w.geometryHeight = lh;
  }
  // The next picture waits until the compositor has shown this one.
  w.frame = wl_surface_frame(w.surface);
  wl_callback_add_listener(w.frame, &kFrameListener, &w);
  wl_surface_commit(w.surface);
  frameCommitted = true;
  w.buffers.committed(b, w.pendingDamage);
  w.pending = nullptr;
  w.pendingDamage.clear();
  bool first = !w.mapped;
  w.mapped = true;
  if (first) mappedFirst(w);
}

bool WaylandScreen::frameShown() { return s_->frameCommitted; }

void WaylandScreen::present(HWND hwnd, const gdi::Surface& surface, const gdi::Rect& dirty) {
  State& s = *s_;
  WlWin* w = s.find(hwnd);
  if (!w || !w->surface) return;
  const gdi::Rect& area = surface.area;
  gdi::Rect d = dirty.intersect(area);
  if (d.empty() && !(w->pending == nullptr && !w->mapped)) return;
  if (area.empty()) return;
  ShmBuffer* b = w->pending;
  if (b && (b->width != area.width() || b->height != area.height())) b = nullptr;
  if (!b) {
    b = w->buffers.acquire(s.shm, area.width(), area.height(), PaddedSize(area.width(), w->scale120),
                           PaddedSize(area.height(), w->scale120));
    if (!b) return;
    // A buffer of another size shows the window whole.
    if (w->pending || area != w->shownArea) d = area;
    w->pendingDamage.clear();
  }
  BufferSet::fill(*b, surface, d);
  w->pending = b;
  w->pendingDamage.add(d.offset(-area.left, -area.top));
  w->shownArea = area;
  // The picture of the size the compositor asked for (or of the size the window
  // system kept to) goes with the ack of that configure.
  if (w->holdForSize && (w->sizeHandedOut || (area.width() == w->rect.width() && area.height() == w->rect.height()))) {
    w->holdForSize = false;
    w->sizeHandedOut = false;
  }
  s.commit(*w);
}

// ---- the window system's windows ---------------------------------------------------------

void WaylandScreen::windowChanged(const TopLevel& t) {
  State& s = *s_;
  s.settle();
  WlWin* w = s.find(t.hwnd);
  if (!w) {
    auto made = std::make_unique<WlWin>();
    w = made.get();
    w->state = &s;
    w->hwnd = t.hwnd;
    w->kind = t.kind;
    w->owner = t.owner;
    // At its owner's scale, as the window system makes it at its owner's density.
    WlWin* owner = s.find(t.owner);
    w->scale120 = owner ? owner->scale120 : s.scale120;
    s.windows[t.hwnd] = std::move(made);
  }
  bool sized = t.rect.width() != w->rect.width() || t.rect.height() != w->rect.height();
  bool limited = t.minTrackWidth != w->minTrackWidth || t.minTrackHeight != w->minTrackHeight;
  w->minTrackWidth = t.minTrackWidth;
  w->minTrackHeight = t.minTrackHeight;
  w->anchor = t.anchor;
  w->rect = t.rect;
  if (t.title != w->title) {
    w->title = t.title;
    if (w->toplevel) xdg_toplevel_set_title(w->toplevel, Latin1ToUtf8(t.title).c_str());
  }
  if (w->kind == WindowKind::Dialog ? sized : limited) s.sendSizeLimits(*w);
  if (t.visible != w->visible) {
    w->visible = t.visible;
    if (t.visible) s.show(*w);
    else s.hide(*w);
  }
}

void WaylandScreen::windowDestroyed(HWND hwnd) {
  State& s = *s_;
  WlWin* w = s.find(hwnd);
  if (!w) return;
  s.hide(*w);
  s.windows.erase(hwnd);
  if (s.focusLeft == hwnd) s.focusLeft = 0;
  // What was for that window alone goes with it.
  s.pending.erase(std::remove_if(s.pending.begin(), s.pending.end(),
                                 [&](const InputEvent& e) {
                                   return e.window == hwnd && (e.kind == Kind::Exposed || e.kind == Kind::Configured ||
                                                               e.kind == Kind::CloseRequest ||
                                                               e.kind == Kind::FocusIn || e.kind == Kind::FocusOut);
                                 }),
                  s.pending.end());
}

void WaylandScreen::restack(const std::vector<HWND>&) {
  // The compositor keeps the stacking: a window it activates comes to the top there.
}

bool WaylandScreen::beginHostMove(HWND hwnd, int, int) {
  State& s = *s_;
  s.settle();
  WlWin* w = s.find(hwnd);
  if (!w || !w->toplevel || !s.seat || !s.buttonSerial) return false;
  xdg_toplevel_move(w->toplevel, s.seat, s.buttonSerial);
  s.flushOut();
  return true;
}

bool WaylandScreen::beginHostResize(HWND hwnd, ResizeEdge edge, int, int) {
  State& s = *s_;
  s.settle();
  WlWin* w = s.find(hwnd);
  if (!w || !w->toplevel || !s.seat || !s.buttonSerial || w->kind == WindowKind::Dialog) return false;
  w->resizeEdge = edge;
  xdg_toplevel_resize(w->toplevel, s.seat, s.buttonSerial, XdgEdge(edge));
  s.flushOut();
  return true;
}

void WaylandScreen::setCursor(HWND hwnd, PointerShape shape) {
  State& s = *s_;
  s.settle();
  WlWin* w = s.find(hwnd);
  if (!w) return;
  w->pointerShape = shape;
  if (s.pointerOn == w && s.shownShape != shape) s.showPointer(shape);
}

}  // namespace screen
