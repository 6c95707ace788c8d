// The program's icon as the desktop wants it: ARGB pixels.
#include "platform/screen/x11/x11_screen.h"

namespace screen {

std::vector<uint32_t> IconToArgb(const kernel::IconImage& icon) {
  size_t n = static_cast<size_t>(icon.width > 0 ? icon.width : 0) * (icon.height > 0 ? icon.height : 0);
  if (n == 0 || icon.andMask.size() != n || icon.xorMask.size() != n) return {};
  std::vector<uint32_t> argb(n);
  for (size_t i = 0; i < n; ++i) {
    bool keep = icon.andMask[i] != 0, flip = icon.xorMask[i] != 0;
    if (keep && !flip) argb[i] = 0x00000000;  // the desktop shows through
    else if (!keep && flip) argb[i] = 0xFFFFFFFF;
    else argb[i] = 0xFF000000;  // black, and what would invert the desktop
  }
  return argb;
}

std::vector<uint32_t> ScaleArgb(const std::vector<uint32_t>& argb, int width, int height, int size) {
  if (width <= 0 || height <= 0 || size <= 0 || argb.size() != static_cast<size_t>(width) * height) return {};
  std::vector<uint32_t> out(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    // The centre of each new pixel, in the picture.
    int sy = static_cast<int>((2LL * y + 1) * height / (2LL * size));
    for (int x = 0; x < size; ++x) {
      int sx = static_cast<int>((2LL * x + 1) * width / (2LL * size));
      out[static_cast<size_t>(y) * size + x] = argb[static_cast<size_t>(sy) * width + sx];
    }
  }
  return out;
}

}  // namespace screen
