// Pixel-level helpers shared by the drawing primitives.
#ifndef TAVRINEL_GDI_PIXELS_H
#define TAVRINEL_GDI_PIXELS_H

#include <cstdint>

#include "platform/gdi/dc.h"
#include "platform/gdi/geometry.h"
#include "platform/gdi/surface.h"

namespace gdi {

// Calls f(piece) for each part of the window-relative rectangle `r` that the context
// may touch (its clip region, within the surface's pixels), then marks it dirty. The
// piece's pixels may be anywhere the surface keeps them: for what writes a whole
// piece through the surface (a solid fill).
template <class F>
void ForEachVisibleArea(DeviceContext& dc, const Rect& r, F&& f) {
  if (!dc.surface || r.empty()) return;
  Rect within = r.intersect(dc.surface->area);
  if (within.empty()) return;
  for (const Rect& c : dc.clip.rects()) {
    Rect piece = within.intersect(c);
    if (piece.empty()) continue;
    f(piece);
    dc.surface->markDirty(piece);
  }
}

// The same, with each piece's pixels in memory first: for what reads or writes them
// (text blended over what lies below, icons, inversions).
template <class F>
void ForEachVisible(DeviceContext& dc, const Rect& r, F&& f) {
  ForEachVisibleArea(dc, r, [&](const Rect& piece) {
    dc.surface->materialize(piece);
    f(piece);
  });
}

// `fg` over `bg` by coverage `a` (0..255), each channel on its own, rounded.
inline Pixel Blend(Pixel fg, Pixel bg, unsigned a) {
  if (a == 0) return bg;
  if (a >= 255) return fg;
  const unsigned na = 255 - a;
  Pixel out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    unsigned f = (fg >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
    out |= static_cast<Pixel>((f * a + b * na + 127) / 255) << shift;
  }
  return out;
}

}  // namespace gdi

#endif
