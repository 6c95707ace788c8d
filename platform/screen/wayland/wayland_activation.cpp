// Activation through xdg-activation, where the compositor offers it: the launcher's
// token passed on when our first window is mapped, so that the compositor activates it
// as the launcher meant; and tokens of our own, asked for with the serial of our last
// input, to bring one of our windows to the front with the keyboard (the window system
// activating a dialog, say). Without xdg-activation the compositor alone activates.
#include "platform/screen/wayland/wayland_activation.h"

#include <cstdlib>

#include "platform/screen/wayland/wayland_state.h"

namespace screen {

std::string TakeActivationToken() {
  const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
  std::string taken = token ? token : "";
  unsetenv("XDG_ACTIVATION_TOKEN");
  return taken;
}

namespace {

void OnTokenDone(void* data, xdg_activation_token_v1*, const char* token) {
  auto* request = static_cast<ActivationRequest*>(data);
  WaylandScreen::State& s = *request->state;
  // Used whenever its window is still there, even if the compositor has activated it
  // meanwhile: a token left unused keeps a compositor's start-up notice (mutter's busy
  // pointer) until it times out.
  WlWin* w = s.find(request->target);
  if (w && w->toplevel && w->surface) xdg_activation_v1_activate(s.activation, token, w->surface);
  s.endActivation(request);
}
const xdg_activation_token_v1_listener kTokenListener = {OnTokenDone};

}  // namespace

void WaylandScreen::State::requestActivation(WlWin& w) {
  // A token can be had only for input of ours: without any, the compositor would not
  // honour it. One already on its way for this window will do.
  if (!activation || !seat || !inputSerial) return;
  for (auto& r : activationRequests)
    if (r->target == w.hwnd) return;
  auto request = std::make_unique<ActivationRequest>();
  request->state = this;
  request->target = w.hwnd;
  request->token = xdg_activation_v1_get_activation_token(activation);
  xdg_activation_token_v1_add_listener(request->token, &kTokenListener, request.get());
  xdg_activation_token_v1_set_serial(request->token, inputSerial, seat);
  xdg_activation_token_v1_set_app_id(request->token, "tavrinel");
  for (auto& [h, o] : windows)
    if (o->hostActive && o->surface) {
      xdg_activation_token_v1_set_surface(request->token, o->surface);
      break;
    }
  xdg_activation_token_v1_commit(request->token);
  activationRequests.push_back(std::move(request));
}

void WaylandScreen::State::endActivation(ActivationRequest* request) {
  xdg_activation_token_v1_destroy(request->token);
  std::erase_if(activationRequests, [&](const auto& r) { return r.get() == request; });
}

void WaylandScreen::State::mappedFirst(WlWin& w) {
  if (!activation || !w.toplevel) return;
  if (!startupToken.empty()) {
    xdg_activation_v1_activate(activation, startupToken.c_str(), w.surface);
    startupToken.clear();
  } else if (activateWanted == w.hwnd && !w.hostActive) {
    requestActivation(w);
  }
  if (activateWanted == w.hwnd) activateWanted = 0;
}

void WaylandScreen::focusWindow(HWND hwnd) {
  // The compositor gives the keyboard to the window it activates: we can only ask.
  State& s = *s_;
  WlWin* w = s.find(hwnd);
  if (!s.activation || !w || !w->toplevel || w->hostActive) return;
  if (w->mapped) s.requestActivation(*w);
  else s.activateWanted = hwnd;
}

}  // namespace screen
