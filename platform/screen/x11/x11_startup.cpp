/*
 * Builds the quoted text that ends a launch and broadcasts it as client messages, the first under
 * its own type so listeners see where it begins.
 */
#include "platform/screen/x11/x11_startup.h"

#include <algorithm>
#include <cstring>

namespace screen {

std::string StartupRemoveMessage(const std::string& id) {
  std::string out = "remove: ID=\"";
  for (char ch : id) {
    // An id of a"b goes out as a\"b, so its quote does not end the value early.
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  out += '"';
  return out;
}

void EndStartup(Connection& c, ::Window from) {
  if (c.startupId.empty()) return;
  std::string text = StartupRemoveMessage(c.startupId);
  c.startupId.clear();
  text += '\0';  // the end of the message
  constexpr size_t kPiece = 20;
  // A 31-character id with nothing to escape makes 45 bytes: pieces of 20, 20 and 5, the last
  // padded by the event's zeros.
  for (size_t at = 0; at < text.size(); at += kPiece) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = from;
    e.xclient.message_type = c.atom(at == 0 ? kNetStartupInfoBegin : kNetStartupInfo);
    e.xclient.format = 8;
    std::memcpy(e.xclient.data.b, text.data() + at, std::min(kPiece, text.size() - at));
    XSendEvent(c.dpy, c.root, False, PropertyChangeMask, &e);
  }
  XFlush(c.dpy);
}

}  // namespace screen
