// What xdg-activation needs of the environment, apart from the connection: the token
// that whoever started us left for our first window.
#ifndef TAVRINEL_SCREEN_WAYLAND_ACTIVATION_H
#define TAVRINEL_SCREEN_WAYLAND_ACTIVATION_H

#include <string>

namespace screen {

// XDG_ACTIVATION_TOKEN's value ("" when unset), taken out of the environment: it is
// for our window alone, not for anything we might start.
std::string TakeActivationToken();

}  // namespace screen

#endif
