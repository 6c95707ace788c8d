// Startup notification: the launcher that started us shows a busy pointer until we say
// that our window is there (the "remove" message, sent to the root window in pieces of
// 20 bytes).
#ifndef TAVRINEL_SCREEN_X11_STARTUP_H
#define TAVRINEL_SCREEN_X11_STARTUP_H

#include <string>

#include "platform/screen/x11/x11_connection.h"

namespace screen {

// The message that ends the startup `id`, its value quoted, without the closing NUL.
std::string StartupRemoveMessage(const std::string& id);

// Sends it, once: the connection's startup id is cleared.
void EndStartup(Connection& c, ::Window from);

}  // namespace screen

#endif
