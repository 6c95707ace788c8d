#include "platform/gdi/geometry.h"

namespace gdi {

namespace {

// Appends the parts of `r` that lie outside `cut`.
void AppendDifference(const Rect& r, const Rect& cut, std::vector<Rect>& out) {
  ForEachPartOutside(r, cut, [&](const Rect& part) { out.push_back(part); });
}

}  // namespace

Rect Region::bounds() const {
  Rect b;
  for (const Rect& r : rects_) b = b.unite(r);
  return b;
}

bool Region::overlaps(const Rect& r) const {
  return std::any_of(rects_.begin(), rects_.end(), [&](const Rect& have) { return have.overlaps(r); });
}

void Region::add(const Rect& r) {
  if (r.empty()) return;
  if (!overlaps(r)) {
    rects_.push_back(r);
  } else {
    // Keep the rectangles disjoint: add only the parts of r not yet covered.
    std::vector<Rect> pieces{r};
    for (const Rect& have : rects_) {
      std::vector<Rect> next;
      for (const Rect& p : pieces) AppendDifference(p, have, next);
      pieces.swap(next);
      if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
  }
  // An update region that grew into many pieces is replaced by its bounds: painting a
  // little more than needed is always correct, and keeps every operation cheap.
  if (rects_.size() > 32) {
    Rect b = bounds();
    rects_.assign(1, b);
  }
}

void Region::subtract(const Rect& r) {
  if (!overlaps(r)) return;
  for (const Rect& have : rects_) AppendDifference(have, r, spare_);
  takeSpare();
}

void Region::intersect(const Rect& r) {
  for (const Rect& have : rects_) {
    Rect c = have.intersect(r);
    if (!c.empty()) spare_.push_back(c);
  }
  takeSpare();
}

void Region::intersect(const Region& other) {
  for (const Rect& a : rects_)
    for (const Rect& b : other.rects_) {
      Rect c = a.intersect(b);
      if (!c.empty()) spare_.push_back(c);
    }
  takeSpare();
}

void Region::offset(int dx, int dy) {
  for (Rect& r : rects_) r = r.offset(dx, dy);
}

bool Region::contains(int x, int y) const {
  for (const Rect& r : rects_)
    if (r.contains(x, y)) return true;
  return false;
}

}  // namespace gdi
