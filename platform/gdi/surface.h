// Surface: the pixels of one top-level window, kept by the window system.
//
// Only the part of the window that lies on the screen has pixels, so a window of
// 32767 by 32767 pixels costs no more memory than the screen itself. Coordinates are
// window-relative: (0,0) is the top-left corner of the window's frame.
#ifndef TAVRINEL_GDI_SURFACE_H
#define TAVRINEL_GDI_SURFACE_H

#include <cstdint>
#include <vector>

#include "gdi/geometry.h"

namespace gdi {

// 0x00RRGGBB, the layout of a 24-bit TrueColor X image and of our PNG rows.
typedef uint32_t Pixel;

inline Pixel PixelFromColorRef(uint32_t colorref) {
  // COLORREF is 0x00BBGGRR.
  return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

struct Surface {
  Rect area;                  // window-relative rectangle that has pixels
  std::vector<Pixel> pixels;  // area.width() * area.height(), row-major
  Rect dirty;                 // changed since the screen was last shown them

  // The pixel at window-relative (x, y), which must lie inside `area`.
  Pixel* pixel(int x, int y) {
    return pixels.data() + static_cast<size_t>(y - area.top) * area.width() + (x - area.left);
  }
  const Pixel* pixel(int x, int y) const {
    return pixels.data() + static_cast<size_t>(y - area.top) * area.width() + (x - area.left);
  }
  Pixel at(int x, int y) const { return *pixel(x, y); }

  // Gives the surface a new area; pixels in both the old and the new area are kept,
  // the rest are set to `fill`.
  void setArea(const Rect& newArea, Pixel fill = 0xFFFFFF);
  void markDirty(const Rect& r) { dirty = dirty.unite(r.intersect(area)); }
};

}  // namespace gdi

#endif
