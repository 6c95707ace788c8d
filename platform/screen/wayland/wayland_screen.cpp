// The Wayland screen: the connection to the compositor, its globals, and the wait for
// input. Windows are in wayland_windows.cpp, the seat in wayland_seat.cpp, the outputs
// in wayland_outputs.cpp.
#include "platform/screen/wayland/wayland_screen.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/end_signals.h"
#include "platform/base/wait_watch.h"
#include "platform/screen/wayland/wayland_activation.h"
#include "platform/screen/wayland/wayland_rounding.h"
#include "platform/screen/wayland/wayland_state.h"

namespace screen {

namespace {

using Kind = InputEvent::Kind;

void OnPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {OnPing};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto& s = *static_cast<WaylandScreen::State*>(data);
  auto bind = [&](const wl_interface* iface, uint32_t most) {
    return wl_registry_bind(registry, name, iface, std::min(version, most));
  };
  std::string i = interface;
  if (i == wl_compositor_interface.name && version >= 4) {
    s.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (i == wl_shm_interface.name) {
    s.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (i == xdg_wm_base_interface.name) {
    s.wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
    xdg_wm_base_add_listener(s.wmBase, &kWmBaseListener, &s);
  } else if (i == wl_seat_interface.name && !s.seat) {
    s.bindSeat(name, version);
  } else if (i == wl_output_interface.name) {
    s.addOutput(name, version);
  } else if (i == wp_viewporter_interface.name) {
    s.viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
  } else if (i == wp_fractional_scale_manager_v1_interface.name) {
    s.fractionalScale =
        static_cast<wp_fractional_scale_manager_v1*>(bind(&wp_fractional_scale_manager_v1_interface, 1));
  } else if (i == xdg_activation_v1_interface.name) {
    s.activation = static_cast<xdg_activation_v1*>(bind(&xdg_activation_v1_interface, 1));
  } else if (i == zxdg_output_manager_v1_interface.name) {
    s.xdgOutputs = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
    for (auto& o : s.outputs) s.bindXdgOutput(*o);
  } else if (i == zxdg_decoration_manager_v1_interface.name) {
    s.decorations = static_cast<zxdg_decoration_manager_v1*>(bind(&zxdg_decoration_manager_v1_interface, 1));
  }
}

void OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
  static_cast<WaylandScreen::State*>(data)->removeOutput(name);
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// The outputs have said what they are: the density they give is ours until a window
// is shown.
void OnSettled(void* data, wl_callback* callback, uint32_t) {
  auto& s = *static_cast<WaylandScreen::State*>(data);
  wl_callback_destroy(callback);
  s.settling = nullptr;
  s.chooseDensity();
}

const wl_callback_listener kSettledListener = {OnSettled};

// The socket that wl_display_connect reaches for this name: an absolute path as it
// stands, else one in $XDG_RUNTIME_DIR; written without links or doubled slashes where
// it exists, so that every way of naming one socket gives one path.
std::string SocketPath(const char* name) {
  std::string n = name && *name ? name : "wayland-0";
  if (n[0] != '/') {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    n = std::string(dir ? dir : "") + "/" + n;
  }
  char resolved[PATH_MAX];
  return realpath(n.c_str(), resolved) ? std::string(resolved) : n;
}

}  // namespace

// ---- the connection --------------------------------------------------------------------

std::unique_ptr<WaylandScreen> WaylandScreen::Open(const char* displayName, std::string& error) {
  const char* name = displayName ? displayName : std::getenv("WAYLAND_DISPLAY");
  std::string shown = name && *name ? name : "wayland-0";
  wl_display* display = wl_display_connect(displayName);
  if (!display) {
    error = "tavrinel: cannot reach a Wayland compositor on \"" + shown + "\"";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  State& s = *state;
  s.display = display;
  s.socketName = shown;
  s.meetingName = MeetingName(name);
  // Made first, so that whatever follows is undone by its destructor on failure.
  auto screen = std::unique_ptr<WaylandScreen>(new WaylandScreen(std::move(state)));
  s.registry = wl_display_get_registry(display);
  wl_registry_add_listener(s.registry, &kRegistryListener, &s);
  // The globals; what the outputs and the seat say about themselves comes while the
  // program starts (settle).
  if (wl_display_roundtrip(display) < 0) {
    error = "tavrinel: the Wayland compositor on \"" + shown + "\" broke the connection";
    return nullptr;
  }
  const char* missing = !s.compositor ? "wl_compositor 4" : !s.shm ? "wl_shm" : !s.wmBase ? "xdg_wm_base" : nullptr;
  if (missing) {
    error = "tavrinel: the Wayland compositor on \"" + shown + "\" offers no " + missing;
    return nullptr;
  }
  s.settling = wl_display_sync(display);
  wl_callback_add_listener(s.settling, &kSettledListener, &s);
  s.flushOut();
  if (s.activation) s.startupToken = TakeActivationToken();
  return screen;
}

WaylandScreen::WaylandScreen(std::unique_ptr<State> state) : s_(std::move(state)) {}

WaylandScreen::~WaylandScreen() {
  State& s = *s_;
  for (auto& [h, w] : s.windows) s.hide(*w);
  s.windows.clear();
  s.releaseSeat();
  if (s.settling) wl_callback_destroy(s.settling);
  for (auto& o : s.outputs) {
    if (o->xdgOutput) zxdg_output_v1_destroy(o->xdgOutput);
    wl_output_destroy(o->output);
  }
  if (s.xdgOutputs) zxdg_output_manager_v1_destroy(s.xdgOutputs);
  if (s.decorations) zxdg_decoration_manager_v1_destroy(s.decorations);
  for (auto& r : s.activationRequests) xdg_activation_token_v1_destroy(r->token);
  s.activationRequests.clear();
  if (s.activation) xdg_activation_v1_destroy(s.activation);
  if (s.fractionalScale) wp_fractional_scale_manager_v1_destroy(s.fractionalScale);
  if (s.viewporter) wp_viewporter_destroy(s.viewporter);
  if (s.wmBase) xdg_wm_base_destroy(s.wmBase);
  if (s.shm) wl_shm_destroy(s.shm);
  if (s.compositor) wl_compositor_destroy(s.compositor);
  if (s.registry) wl_registry_destroy(s.registry);
  wl_display_disconnect(s.display);
}

std::string WaylandScreen::displayName() const { return s_->meetingName; }

std::string WaylandScreen::MeetingName(const char* displayName) {
  const char* name = displayName ? displayName : std::getenv("WAYLAND_DISPLAY");
  return "wayland:" + SocketPath(name);
}

// Every call of the window system that reads the outputs, the seat or the density
// waits here first for the round trip Open left running.
void WaylandScreen::State::settle() {
  while (settling)
    if (wl_display_dispatch(display) < 0) broken();
}

void WaylandScreen::State::broken() {
  // Nothing more can be shown or read: end at once, with one line to say why.
  char line[256];
  int err = wl_display_get_error(display);
  if (err == EPROTO) {
    const wl_interface* iface = nullptr;
    uint32_t id = 0;
    uint32_t code = wl_display_get_protocol_error(display, &iface, &id);
    std::snprintf(line, sizeof line, "tavrinel: the Wayland compositor on \"%s\" ended the connection (error %u on %s)\n",
                  socketName.c_str(), code, iface ? iface->name : "the display");
  } else {
    std::snprintf(line, sizeof line, "tavrinel: the connection to the Wayland compositor on \"%s\" was broken\n",
                  socketName.c_str());
  }
  ssize_t ignored = write(STDERR_FILENO, line, std::strlen(line));
  (void)ignored;
  _exit(1);
}

void WaylandScreen::State::flushOut() {
  while (wl_display_flush(display) < 0) {
    if (errno != EAGAIN) broken();
    // The socket is full: until the compositor has read some of it.
    pollfd p{wl_display_get_fd(display), POLLOUT, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    if (p.revents & (POLLERR | POLLHUP)) broken();
  }
}

// Reads and dispatches what the compositor has sent, waiting up to `timeoutMs` (-1:
// until something comes) for it, for the key repeat's timer, or for a signal that asks
// the program to end (an EndRequest, as X11 makes of it).
void WaylandScreen::State::readAvailable(int timeoutMs) {
  while (wl_display_prepare_read(display) != 0)
    if (wl_display_dispatch_pending(display) < 0) broken();
  flushOut();
  pollfd p[3 + base::kMaxWaitWatched] = {
      {wl_display_get_fd(display), POLLIN, 0}, {repeatFd, POLLIN, 0}, {base::EndSignalFd(), POLLIN, 0}};
  // A watch beside ours (base/wait_watch.h): only while waiting, never where the caller
  // just looks (a timeout of 0).
  int watched = timeoutMs != 0 ? base::PrepareWaitWatch(p + 3, base::kMaxWaitWatched, &timeoutMs) : 0;
  int r;
  // A descriptor of -1 (no repeat timer, no signals caught) is left out by poll itself.
  while ((r = poll(p, 3 + watched, timeoutMs)) < 0 && errno == EINTR) {
  }
  if (r > 0 && (p[0].revents & (POLLIN | POLLERR | POLLHUP))) {
    if (wl_display_read_events(display) < 0) broken();
  } else {
    wl_display_cancel_read(display);
  }
  if (wl_display_dispatch_pending(display) < 0) broken();
  if (r > 0 && (p[1].revents & POLLIN)) onRepeatTimer();
  if (base::TakeEndSignal()) {
    InputEvent e;
    e.kind = Kind::EndRequest;
    push(e);
  }
  if (watched && base::RunWaitWatch(p + 3, watched)) {
    // What it did (a message posted, say) is the queue's to take.
    InputEvent e;
    e.kind = Kind::Wake;
    push(e);
  }
}

void WaylandScreen::State::pushConfigured(HWND h, const gdi::Rect& rect) {
  // Only the last place counts: a storm of resizes is one change.
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [&](const InputEvent& e) { return e.kind == Kind::Configured && e.window == h; }),
                pending.end());
  InputEvent e;
  e.kind = Kind::Configured;
  e.window = h;
  e.rect = rect;
  push(e);
}

// A window deactivated while none of ours was activated: the keyboard went to another
// program.
void WaylandScreen::State::settleFocus() {
  if (!focusLeft) return;
  InputEvent e;
  e.kind = Kind::FocusOut;
  e.window = focusLeft;
  focusLeft = 0;
  for (auto& [h, w] : windows)
    if (w->hostActive) return;
  push(e);
}

int WlWin::toLogical(int v) const { return RoundedToInt(static_cast<double>(v) * kScaleOne / scale120); }
int WlWin::toOurs(double logical) const { return FlooredToInt(logical * scale120 / kScaleOne); }

// ---- input -------------------------------------------------------------------------------

namespace {

// A configure handed to the window system: the hold on its ack ends once the window
// system has painted what it made of it (it has when it next waits for input).
void NoteHandedOut(WaylandScreen::State& s, const InputEvent& e) {
  if (e.kind != Kind::Configured) return;
  if (WlWin* w = s.find(e.window)) w->sizeHandedOut = w->holdForSize;
}

}  // namespace

InputEvent WaylandScreen::waitForInput() {
  State& s = *s_;
  s.settle();
  // Every picture is presented by now: a size the window system was given and did not
  // paint as asked (it keeps a minimum) is answered as it stands.
  for (auto& [h, w] : s.windows)
    if (w->sizeHandedOut) {
      w->sizeHandedOut = false;
      w->holdForSize = false;
      s.commit(*w);
    }
  for (;;) {
    if (!s.pending.empty()) {
      InputEvent e = s.pending.front();
      s.pending.pop_front();
      NoteHandedOut(s, e);
      return e;
    }
    // Asleep until the compositor or the key repeat has something for us.
    s.readAvailable(-1);
    s.settleFocus();
  }
}

bool WaylandScreen::pollInput(InputEvent& event) {
  State& s = *s_;
  s.settle();
  if (s.pending.empty()) {
    s.readAvailable(0);
    s.settleFocus();
  }
  if (s.pending.empty()) return false;
  event = s.pending.front();
  s.pending.pop_front();
  NoteHandedOut(s, event);
  return true;
}

}  // namespace screen
