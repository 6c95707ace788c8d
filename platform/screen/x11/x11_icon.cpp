// The program's icon as the desktop wants it: ARGB pixels.
#include "platform/screen/x11/x11_screen.h"

#include <cstring>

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

void ScaleArgbRowsInto(const uint32_t* argb, int width, int height, int size, int firstRow, int rows, uint32_t* out) {
  // The centre of each new pixel, in the picture: the columns once, and a row that
  // comes from the same row of the picture as the one above is a copy of it.
  std::vector<int> columns(static_cast<size_t>(size));
  for (int x = 0; x < size; ++x) columns[x] = static_cast<int>((2LL * x + 1) * width / (2LL * size));
  int previous = -1;
  for (int y = firstRow; y < firstRow + rows; ++y) {
    int sy = static_cast<int>((2LL * y + 1) * height / (2LL * size));
    uint32_t* row = out + static_cast<size_t>(y - firstRow) * size;
    if (sy == previous) {
      std::memcpy(row, row - size, static_cast<size_t>(size) * sizeof *row);
      continue;
    }
    const uint32_t* from = argb + static_cast<size_t>(sy) * width;
    for (int x = 0; x < size; ++x) row[x] = from[columns[x]];
    previous = sy;
  }
}

void ScaleArgbInto(const uint32_t* argb, int width, int height, int size, uint32_t* out) {
  ScaleArgbRowsInto(argb, width, height, size, 0, size, out);
}

std::vector<uint32_t> ScaleArgb(const std::vector<uint32_t>& argb, int width, int height, int size) {
  if (width <= 0 || height <= 0 || size <= 0 || argb.size() != static_cast<size_t>(width) * height) return {};
  std::vector<uint32_t> out(static_cast<size_t>(size) * size);
  ScaleArgbInto(argb.data(), width, height, size, out.data());
  return out;
}

}  // namespace screen
