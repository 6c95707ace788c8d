// The door of tavrinel-wayland.so (wayland_module.h).
#include "platform/screen/wayland/wayland_module.h"

#include <memory>
#include <type_traits>

#include "platform/screen/wayland/wayland_screen.h"

// Opening with a null name leaves the choice of socket to libwayland and the environment.
// `display` is written only on success and `error` only on failure.
extern "C" __attribute__((visibility("default"))) screen::ScreenBackend* TavrinelOpenWayland(std::string* display,
                                                                                            std::string* error) {
  std::unique_ptr<screen::WaylandScreen> wayland = screen::WaylandScreen::Open(nullptr, *error);
  if (!wayland) return nullptr;
  *display = wayland->displayName();
  // Ownership passes to the caller here; the early return above has no screen to give up.
  return wayland.release();
}

// The type the program calls it through.
static_assert(std::is_same_v<decltype(&TavrinelOpenWayland), TavrinelOpenWaylandFn>);
