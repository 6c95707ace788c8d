// Window titles for hosts that want UTF-8: ours are 8-bit text in ISO 8859-1.
#ifndef TAVRINEL_SCREEN_TITLE_TEXT_H
#define TAVRINEL_SCREEN_TITLE_TEXT_H

#include <string>

namespace screen {

inline std::string Latin1ToUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace screen

#endif
