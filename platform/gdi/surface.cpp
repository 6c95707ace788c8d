#include "platform/gdi/surface.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>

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

// Calls f(y, left, right) for each run of row y within `keep` and outside `skip`,
// rows from the top (or the bottom when `upwards`), runs from the left (the right).
template <class F>
void ForEachRun(const Rect& keep, const Rect& skip, bool upwards, F&& f) {
  if (keep.empty()) return;
  for (int i = 0; i < keep.height(); ++i) {
    const int y = upwards ? keep.bottom - 1 - i : keep.top + i;
    if (y < skip.top || y >= skip.bottom || skip.right <= keep.left || skip.left >= keep.right) {
      f(y, keep.left, keep.right);
      continue;
    }
    const int a = skip.left > keep.left ? skip.left : keep.left;
    const int b = skip.right < keep.right ? skip.right : keep.right;
    if (upwards) {
      if (b < keep.right) f(y, b, keep.right);
      if (keep.left < a) f(y, keep.left, a);
    } else {
      if (keep.left < a) f(y, keep.left, a);
      if (b < keep.right) f(y, b, keep.right);
    }
  }
}

size_t Offset(const Rect& area, int x, int y) {
  return static_cast<size_t>(y - area.top) * static_cast<size_t>(area.width()) + static_cast<size_t>(x - area.left);
}

// Moves the pixels of `keep` (outside `skip`) within one buffer from their places in
// the layout of `from` to those in the layout of `to`. How far a row moves changes
// linearly from row to row, so the rows that move towards the start, taken from the
// top, and then those that move towards the end, taken from the bottom, never
// overwrite a row that has still to move.
void MoveWithin(Pixel* data, const Rect& from, const Rect& to, const Rect& keep, const Rect& skip) {
  auto moves = [&](int y) {
    return static_cast<long long>(Offset(to, keep.left, y)) - static_cast<long long>(Offset(from, keep.left, y));
  };
  auto move = [&](int y, int left, int right) {
    std::memmove(data + Offset(to, left, y), data + Offset(from, left, y),
                 static_cast<size_t>(right - left) * sizeof(Pixel));
  };
  ForEachRun(keep, skip, false, [&](int y, int left, int right) {
    if (moves(y) <= 0) move(y, left, right);
  });
  ForEachRun(keep, skip, true, [&](int y, int left, int right) {
    if (moves(y) > 0) move(y, left, right);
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
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<Pixel*>(p);
  }
  size_ = count;
  touched_ = count;
  capacity_ = capacity;
}

PixelBuffer::PixelBuffer(size_t count, Pixel fill, std::shared_ptr<PixelMemory> memory)
    : PixelBuffer(count, count, std::move(memory)) {
  this->fill(fill);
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

void Surface::setArea(const Rect& newArea, Pixel fill, const Rect& redrawn) {
  Rect target = newArea.empty() ? Rect{} : newArea;
  if (target == area) return;
  const size_t needed = static_cast<size_t>(target.width()) * static_cast<size_t>(target.height());
  const Rect keep = area.intersect(target);
  const Rect skip = redrawn.intersect(target);
  const size_t capacity = pixels.capacity();
  if (needed <= capacity && capacity <= kShrinkFactor * needed) {
    MoveWithin(pixels.data(), area, target, keep, skip);
    pixels.resize(needed);
  } else {
    PixelBuffer next(needed, needed <= capacity ? needed : CapacityFor(needed, capacity), memory);
    ForEachRun(keep, skip, false, [&](int y, int left, int right) {
      std::memcpy(next.data() + Offset(target, left, y), pixel(left, y), static_cast<size_t>(right - left) * sizeof(Pixel));
    });
    pixels.swap(next);
  }
  // What is new, and not about to be drawn anyway, takes the fill: the rows above and
  // below those kept, and the runs beside them.
  auto fillRuns = [&](const Rect& band) {
    ForEachRun(band, skip, false, [&](int y, int left, int right) {
      FillPixels(pixels.data() + Offset(target, left, y), static_cast<size_t>(right - left), fill);
    });
  };
  if (keep.empty()) {
    fillRuns(target);
  } else {
    fillRuns({target.left, target.top, target.right, keep.top});
    fillRuns({target.left, keep.top, keep.left, keep.bottom});
    fillRuns({keep.right, keep.top, target.right, keep.bottom});
    fillRuns({target.left, keep.bottom, target.right, target.bottom});
  }
  area = target;
  dirty = dirty.intersect(area);
}

}  // namespace gdi
