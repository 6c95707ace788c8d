// Rectangles and regions in 32-bit screen or client coordinates.
//
// The API's RECT is 16-bit; inside the window system positions are kept in 32 bits so
// that a window of 32767 pixels placed away from the origin never wraps.
#ifndef TAVRINEL_GDI_GEOMETRY_H
#define TAVRINEL_GDI_GEOMETRY_H

#include <algorithm>
#include <vector>

namespace gdi {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  Rect inset(int dx, int dy) const { return {left + dx, top + dy, right - dx, bottom - dy}; }
  Rect intersect(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    return r.empty() ? Rect{} : r;
  }
  Rect unite(const Rect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
  }
  // Whether the two share a pixel: intersect(o) is not empty. The tests that most often
  // fail come first (the fills and solids tried against each other mostly lie apart).
  bool overlaps(const Rect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom && !empty() && !o.empty();
  }
  long long pixelCount() const { return static_cast<long long>(width()) * height(); }
  bool operator==(const Rect&) const = default;
};

// Calls f(part) for each part of `r` outside `cut`: `r` itself when the two do not
// meet, else at most four bands: above the overlap, below it, then left and right of it.
template <class F>
void ForEachPartOutside(const Rect& r, const Rect& cut, F&& f) {
  const Rect c = r.intersect(cut);
  if (c.empty()) {
    f(r);
    return;
  }
  if (r.top < c.top) f(Rect{r.left, r.top, r.right, c.top});
  if (c.bottom < r.bottom) f(Rect{r.left, c.bottom, r.right, r.bottom});
  if (r.left < c.left) f(Rect{r.left, c.top, c.left, c.bottom});
  if (c.right < r.right) f(Rect{c.right, c.top, r.right, c.bottom});
}

// A set of pixels as non-overlapping rectangles. Small by nature here (update regions
// and clip lists of a few windows), so the operations are simple rather than clever.
class Region {
 public:
  Region() = default;
  explicit Region(const Rect& r) { add(r); }

  bool empty() const { return rects_.empty(); }
  const std::vector<Rect>& rects() const { return rects_; }
  Rect bounds() const;
  void clear() { rects_.clear(); }

  void add(const Rect& r);            // union
  void subtract(const Rect& r);       // difference
  void intersect(const Rect& r);      // clip to one rectangle
  void intersect(const Region& other);
  void offset(int dx, int dy);
  bool contains(int x, int y) const;
  bool overlaps(const Rect& r) const;  // shares a pixel with r

 private:
  // Puts `spare_`, filled by an operation, in place of the rectangles; the old ones'
  // memory serves the next operation.
  void takeSpare() {
    rects_.swap(spare_);
    spare_.clear();
  }

  std::vector<Rect> rects_;
  std::vector<Rect> spare_;  // empty between operations
};

}  // namespace gdi

#endif
