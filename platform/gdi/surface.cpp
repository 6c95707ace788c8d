#include "gdi/surface.h"

namespace gdi {

void Surface::setArea(const Rect& newArea, Pixel fill) {
  Rect target = newArea.empty() ? Rect{} : newArea;
  if (target == area) return;
  std::vector<Pixel> next(static_cast<size_t>(target.width()) * target.height(), fill);
  Rect keep = area.intersect(target);
  for (int y = keep.top; y < keep.bottom; ++y) {
    const Pixel* from = pixel(keep.left, y);
    Pixel* to = next.data() + static_cast<size_t>(y - target.top) * target.width() + (keep.left - target.left);
    std::copy(from, from + keep.width(), to);
  }
  area = target;
  pixels.swap(next);
  dirty = dirty.intersect(area);
}

}  // namespace gdi
