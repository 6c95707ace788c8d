// Small pictures that the window system keeps as text (check marks, radio buttons),
// and icons, drawn at the current scale by repeating their pixels: no pixel is ever a
// blend of two, so they stay as sharp as they were drawn.
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/scale.h"

namespace gdi {

namespace {

// The source pixel that target pixel t of `size` shows, of `n`: the one under its centre.
int SourceOf(int t, int size, int n) { return static_cast<int>((2L * t + 1) * n / (2L * size)); }

}  // namespace

void FillPattern(DeviceContext& dc, int x, int y, const char* const* rows, int columns, int rowCount, int width,
                 int height, COLORREF color) {
  if (columns <= 0 || rowCount <= 0 || width <= 0 || height <= 0) return;
  for (int ty = 0; ty < height; ++ty) {
    const char* row = rows[SourceOf(ty, height, rowCount)];
    // Runs of set pixels along the row, each one fill.
    for (int tx = 0; tx < width;) {
      if (row[SourceOf(tx, width, columns)] != '#') {
        ++tx;
        continue;
      }
      int end = tx + 1;
      while (end < width && row[SourceOf(end, width, columns)] == '#') ++end;
      FillSolid(dc, {x + tx, y + ty, x + end, y + ty + 1}, color);
      tx = end;
    }
  }
}

kernel::IconImage ScaleIcon(const kernel::IconImage& icon) {
  const int w = Scaled(icon.width), h = Scaled(icon.height);
  const size_t size = static_cast<size_t>(icon.width > 0 ? icon.width : 0) * (icon.height > 0 ? icon.height : 0);
  if ((w == icon.width && h == icon.height) || size == 0 || icon.andMask.size() != size ||
      icon.xorMask.size() != size || w <= 0 || h <= 0)
    return icon;
  kernel::IconImage out;
  out.width = w;
  out.height = h;
  out.andMask.resize(static_cast<size_t>(w) * h);
  out.xorMask.resize(static_cast<size_t>(w) * h);
  for (int ty = 0; ty < h; ++ty) {
    const size_t from = static_cast<size_t>(SourceOf(ty, h, icon.height)) * icon.width;
    for (int tx = 0; tx < w; ++tx) {
      const size_t s = from + SourceOf(tx, w, icon.width), t = static_cast<size_t>(ty) * w + tx;
      out.andMask[t] = icon.andMask[s];
      out.xorMask[t] = icon.xorMask[s];
    }
  }
  return out;
}

}  // namespace gdi
