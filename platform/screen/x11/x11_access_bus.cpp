// The accessibility bus as the X display names it: the root window's AT_SPI_BUS
// property (a string), which at-spi2's bus launcher sets when it starts the bus and
// which at-spi2's own clients read beside AT_SPI_BUS_ADDRESS and the session bus.
#include <algorithm>
#include <cstring>

#include "platform/screen/x11/x11_screen_state.h"

#include <X11/Xatom.h>

namespace screen {

// Two round trips (the atom, then the property), taken only when the bridge asks, once
// the first frame is shown: nothing of it is asked while connecting. An atom the server
// does not know yet means no client ever set the property.
size_t X11Screen::accessibilityBusAddress(char* out, size_t size) {
  if (size) *out = 0;
  s_->x->finishStart();  // as every use of the screen does (x11_connection.h)
  Connection& c = *s_->x;
  static constexpr char kName[] = "AT_SPI_BUS";
  XcbReply<xcb_intern_atom_reply_t> atom =
      TakeReply(c.xcb, xcb_intern_atom(c.xcb, 1, sizeof kName - 1, kName), xcb_intern_atom_reply);
  if (!atom || atom->atom == XCB_NONE) return 0;
  std::optional<Property> p = TakeProperty(c.xcb, AskProperty(c.xcb, c.root, atom->atom, XA_STRING, 1024), XA_STRING);
  if (!p || p->format != 8) return 0;
  std::string& address = p->bytes;
  address.resize(std::min(address.size(), std::strlen(address.c_str())));
  if (size) {
    size_t n = std::min(address.size(), size - 1);
    std::memcpy(out, address.data(), n);
    out[n] = 0;
  }
  return address.size();
}

}  // namespace screen
