#include "platform/gdi/surface.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace gdi {

namespace {

// Memory is given back once it holds more than this many times what is in use.
constexpr size_t kShrinkFactor = 4;

// Heap pages past the pixels in use are given back once they come to this much.
constexpr size_t kGiveBackBytes = size_t{64} << 10;

size_t CapacityFor(size_t needed, size_t current) {
  size_t grown = current + current / 2;
  return grown > needed ? grown : needed;
}

// A colour whose four bytes are alike (black, white) is a memset: the C library's
// fill stores the widest blocks the machine has, where a loop of pixel stores at -O2
// writes four bytes at a time.
bool ByteUniform(Pixel value) { return value == (value & 0xFF) * 0x01010101u; }

// Any other colour: the first row is filled and copied into the rows below it, the
// C library's copy moving wide blocks too.
void FillRows(Pixel* first, size_t width, size_t rows, size_t stride, Pixel value) {
  if (ByteUniform(value)) {
    if (width == stride) {
      std::memset(first, static_cast<int>(value & 0xFF), width * rows * sizeof(Pixel));
      return;
    }
    for (size_t y = 0; y < rows; ++y) std::memset(first + y * stride, static_cast<int>(value & 0xFF), width * sizeof(Pixel));
    return;
  }
  std::fill(first, first + width, value);
  for (size_t y = 1; y < rows; ++y) std::memcpy(first + y * stride, first, width * sizeof(Pixel));
}

// More solid rectangles than this, and the smallest are written out. Every fill is
// kept, however small: a corner pixel of the frame written out would bring in a page
// of memory at a place that moves with the window's size.
constexpr size_t kMostSolids = 64;


// The pixels of `keep` outside every one of `holes`, as runs of rows: the rows fall
// into spans crossed by the same holes, whose runs are worked out once for the span.
struct Runs {
  struct Span {
    int top, bottom;
    size_t begin, end;  // its runs in `runs`, from the left
  };
  std::vector<Span> spans;  // from the top
  std::vector<std::pair<int, int>> runs;
  // Worked out anew each time; the lists keep their memory.
  std::vector<Rect> near;
  std::vector<int> edges;
  std::vector<std::pair<int, int>> cuts;

  void collect(const Rect& keep, const std::vector<Rect>& holes) {
    spans.clear();
    runs.clear();
    if (keep.empty()) return;
    near.clear();
    edges.assign({keep.top, keep.bottom});
    for (const Rect& h : holes)
      if (Rect c = h.intersect(keep); !c.empty()) {
        near.push_back(c);
        edges.push_back(c.top);
        edges.push_back(c.bottom);
      }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
      const int top = edges[i];
      cuts.clear();
      for (const Rect& h : near)
        if (h.top <= top && top < h.bottom) cuts.emplace_back(h.left, h.right);
      std::sort(cuts.begin(), cuts.end());
      const size_t begin = runs.size();
      int x = keep.left;
      for (const auto& [l, r] : cuts) {
        if (l > x) runs.emplace_back(x, l);
        x = std::max(x, r);
      }
      if (x < keep.right) runs.emplace_back(x, keep.right);
      if (runs.size() > begin) spans.push_back({top, edges[i + 1], begin, runs.size()});
    }
  }

  // Calls f(y, left, right) for each run, rows from the top (or the bottom when
  // `upwards`), runs from the left (the right).
  template <class F>
  void forEach(bool upwards, F&& f) const {
    if (!upwards) {
      for (const Span& span : spans)
        for (int y = span.top; y < span.bottom; ++y)
          for (size_t k = span.begin; k < span.end; ++k) f(y, runs[k].first, runs[k].second);
      return;
    }
    for (size_t i = spans.size(); i-- > 0;) {
      const Span& span = spans[i];
      for (int y = span.bottom - 1; y >= span.top; --y)
        for (size_t k = span.end; k-- > span.begin;) f(y, runs[k].first, runs[k].second);
    }
  }
};

// One set of lists for every surface, kept for their memory: surfaces are sized on the
// window system's one thread.
Runs sharedRuns;
std::vector<Rect> sharedHoles;

size_t Offset(const Rect& area, int x, int y) {
  return static_cast<size_t>(y - area.top) * static_cast<size_t>(area.width()) + static_cast<size_t>(x - area.left);
}

// Moves the pixels of the runs within one buffer from their places in the layout of
// `from` to those in the layout of `to`. How far a pixel moves depends on its row
// alone and changes linearly from row to row, so the rows that move towards the
// start, taken from the top, and then those that move towards the end, taken from the
// bottom (their runs from the right), never overwrite a pixel that has still to move.
void MoveWithin(Pixel* data, const Rect& from, const Rect& to, const Runs& runs) {
  if (runs.spans.empty()) return;
  const int left = runs.runs.front().first;
  auto moves = [&](int y) {
    return static_cast<long long>(Offset(to, left, y)) - static_cast<long long>(Offset(from, left, y));
  };
  auto move = [&](int y, int l, int r) {
    std::memmove(data + Offset(to, l, y), data + Offset(from, l, y), static_cast<size_t>(r - l) * sizeof(Pixel));
  };
  runs.forEach(false, [&](int y, int l, int r) {
    if (moves(y) <= 0) move(y, l, r);
  });
  runs.forEach(true, [&](int y, int l, int r) {
    if (moves(y) > 0) move(y, l, r);
  });
}

}  // namespace

PixelBuffer::PixelBuffer(size_t count, size_t capacity, std::shared_ptr<PixelMemory> memory) {
  if (capacity < count) capacity = count;
  if (capacity == 0) return;
  if (memory) data_ = memory->allocate(capacity);
  if (data_) {
    memory_ = std::move(memory);
  } else {
    // Straight from the system rather than the C library's heap, which would keep
    // large blocks once freed: the memory of a surface goes back when the surface does.
    void* p = mmap(nullptr, capacity * sizeof(Pixel), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      // As a failed allocation anywhere else ends the program.
      std::fputs("tavrinel: out of memory\n", stderr);
      std::abort();
    }
    data_ = static_cast<Pixel*>(p);
  }
  size_ = count;
  touched_ = count;
  capacity_ = capacity;
}

PixelBuffer::~PixelBuffer() {
  if (!data_) return;
  if (memory_) memory_->release(data_);
  else munmap(data_, capacity_ * sizeof(Pixel));
}

void PixelBuffer::resize(size_t count) {
  size_ = count;
  if (count > touched_) touched_ = count;
  if (memory_) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(data_ + count) + page - 1) & ~(page - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(data_ + touched_) & ~(page - 1);
  if (to > from && to - from >= kGiveBackBytes) {
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    touched_ = count;
  }
}

void PixelBuffer::swap(PixelBuffer& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  std::swap(touched_, other.touched_);
  std::swap(memory_, other.memory_);
}

Pixel Surface::at(int x, int y) const {
  for (const SolidRect& s : solids_)
    if (s.rect.contains(x, y)) return s.value;
  return *pixel(x, y);
}

void Surface::writeSolid(const Rect& r, Pixel value) const {
  auto* first = const_cast<Pixel*>(pixel(r.left, r.top));
  FillRows(first, static_cast<size_t>(r.width()), static_cast<size_t>(r.height()), static_cast<size_t>(area.width()),
           value);
}

// The solids from `first` on are taken out and put back as their parts outside `c`
// (those before `first` do not meet `c`): the order stays that of a pass over all of
// them, and nothing is allocated once the two lists have grown to their usual size.
void Surface::cutSolids(size_t first, const Rect& c, bool write) const {
  scratch_.assign(solids_.begin() + static_cast<std::ptrdiff_t>(first), solids_.end());
  solids_.resize(first);
  for (const SolidRect& s : scratch_) {
    if (!s.rect.overlaps(c)) {
      solids_.push_back(s);
      continue;
    }
    if (write) writeSolid(s.rect.intersect(c), s.value);
    ForEachPartOutside(s.rect, c, [&](const Rect& part) { solids_.push_back({part, s.value}); });
  }
}

void Surface::fill(const Rect& r, Pixel value) {
  const Rect c = r.intersect(area);
  if (c.empty()) return;
  size_t first = solids_.size();
  for (size_t i = 0; i < solids_.size(); ++i) {
    const SolidRect& s = solids_[i];
    if (!s.rect.overlaps(c)) continue;
    // Already that colour: nothing changes (the cells behind a line of text, on a
    // background of their colour). The solids are disjoint, so no other one meets c.
    if (s.value == value && s.rect.intersect(c) == c) return;
    if (first == solids_.size()) first = i;
  }
  if (first < solids_.size()) cutSolids(first, c, false);
  solids_.push_back({c, value});
  keepSolidsBounded();
}

// Of each solid rectangle that meets `r`, just the part inside `r` is written; the rest
// stays solid, in at most four pieces.
void Surface::materialize(const Rect& r) const {
  const Rect c = r.intersect(area);
  if (c.empty()) return;
  for (size_t i = 0; i < solids_.size(); ++i)
    if (solids_[i].rect.overlaps(c)) {
      cutSolids(i, c, true);
      keepSolidsBounded();
      return;
    }
}

void Surface::keepSolidsBounded() const {
  while (solids_.size() > kMostSolids) {
    auto smallest = std::min_element(solids_.begin(), solids_.end(), [](const SolidRect& a, const SolidRect& b) {
      return a.rect.pixelCount() < b.rect.pixelCount();
    });
    writeSolid(smallest->rect, smallest->value);
    solids_.erase(smallest);
  }
}

void Surface::setArea(const Rect& newArea, Pixel fill, const Rect& redrawn) {
  Rect target = newArea.empty() ? Rect{} : newArea;
  if (target == area) return;
  const size_t needed = static_cast<size_t>(target.width()) * static_cast<size_t>(target.height());
  const Rect keep = area.intersect(target);
  // Solid rectangles stay where they are (in window-relative places) as far as they
  // are kept; memory is moved only for the rest, and not for what is about to be drawn.
  std::vector<SolidRect>& kept = scratch_;
  std::vector<Rect>& holes = sharedHoles;
  kept.clear();
  holes.assign(1, redrawn.intersect(target));
  for (const SolidRect& s : solids_)
    if (Rect c = s.rect.intersect(keep); !c.empty()) {
      kept.push_back({c, s.value});
      holes.push_back(c);
    }
  Runs& runs = sharedRuns;
  runs.collect(keep, holes);
  const size_t capacity = pixels.capacity();
  if (needed <= capacity && capacity <= kShrinkFactor * needed) {
    MoveWithin(pixels.data(), area, target, runs);
    pixels.resize(needed);
  } else {
    PixelBuffer next(needed, needed <= capacity ? needed : CapacityFor(needed, capacity), memory);
    runs.forEach(false, [&](int y, int left, int right) {
      std::memcpy(next.data() + Offset(target, left, y), pixel(left, y), static_cast<size_t>(right - left) * sizeof(Pixel));
    });
    pixels.swap(next);
  }
  // What is new takes the fill, as solid rectangles: the rows above and below those
  // kept, and the parts beside them. (Where it is about to be drawn, the fill is never
  // written at all.)
  solids_.swap(kept);
  auto add = [&](const Rect& band) {
    if (!band.empty()) solids_.push_back({band, fill});
  };
  if (keep.empty()) {
    add(target);
  } else {
    add({target.left, target.top, target.right, keep.top});
    add({target.left, keep.top, keep.left, keep.bottom});
    add({keep.right, keep.top, target.right, keep.bottom});
    add({target.left, keep.bottom, target.right, target.bottom});
  }
  area = target;
  dirty = dirty.intersect(area);
  keepSolidsBounded();
}

}  // namespace gdi
