// x11_meeting_name.cpp: the server a display name reaches, as one name.
#include "platform/screen/x11/x11_meeting_name.h"

#include <unistd.h>

#include <cctype>
#include <climits>

namespace screen {

namespace {

std::string Lower(std::string text) {
  // The cast matters: tolower is undefined for a negative char other than EOF, as a non-ASCII byte
  // may be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsThisMachine(const std::string& host) {
  const std::string h = Lower(host);
  if (h.empty() || h == "unix" || h == "localhost" || h == "127.0.0.1") return true;
  // One zeroed byte beyond the longest host name keeps the text terminated.
  char own[HOST_NAME_MAX + 1] = {};
  return gethostname(own, sizeof own) == 0 && h == Lower(own);
}

}  // namespace

// "TCP/Box:01.2" splits into protocol "tcp", host "Box", number "01" and screen "2", and gives
// "x11:box:1" unless Box is this machine.
std::string X11MeetingName(const std::string& display) {
  const std::string kept = "x11?" + display;
  std::string rest = display;
  std::string protocol;
  // A protocol before a slash, unless the name is a socket's path ("/tmp/x:0").
  const size_t colon = rest.rfind(':');
  const size_t slash = rest.find('/');
  if (colon == std::string::npos) return kept;
  if (slash != std::string::npos && slash < colon && slash > 0) {
    protocol = Lower(rest.substr(0, slash));
    rest = rest.substr(slash + 1);
  } else if (slash == 0) {
    return kept;
  }
  // Searched again because cutting off the protocol shifts positions; the colon is still there,
  // since the slash came before it.
  const size_t at = rest.rfind(':');
  std::string host = rest.substr(0, at);
  std::string number = rest.substr(at + 1);
  // host::display is DECnet: a network of its own.
  if (!host.empty() && host.back() == ':') return kept;
  const size_t dot = number.find('.');
  std::string screenPart = dot == std::string::npos ? "" : number.substr(dot + 1);
  if (dot != std::string::npos) number.resize(dot);
  // At most nine digits, so the sum below fits even a 32-bit unsigned long. A dot with nothing
  // after it is refused too.
  if (number.empty() || number.size() > 9 || (dot != std::string::npos && screenPart.empty())) return kept;
  // This also turns away a slash after the last colon, as in "box:0/1", which the protocol split
  // let through.
  for (char c : number + screenPart)
    if (c < '0' || c > '9') return kept;
  unsigned long value = 0;
  for (char c : number) value = value * 10 + static_cast<unsigned long>(c - '0');
  const std::string displayNumber = std::to_string(value);
  const bool overUnix = protocol == "unix" || protocol == "local";
  const bool overTcp = protocol.empty() || protocol == "tcp" || protocol == "inet" || protocol == "inet6";
  if (!overUnix && !overTcp) return kept;
  if (IsThisMachine(host)) return "x11:" + displayNumber;
  return "x11:" + Lower(host) + ":" + displayNumber;
}

}  // namespace screen
