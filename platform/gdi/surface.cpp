#include "platform/gdi/surface.h"

#include <algorithm>

namespace gdi {

PixelBuffer::PixelBuffer(size_t count, Pixel fill, std::shared_ptr<PixelMemory> memory) {
  if (count == 0) return;
  if (memory) data_ = memory->allocate(count);
  if (data_) {
    memory_ = std::move(memory);
  } else {
    data_ = new Pixel[count];
  }
  size_ = count;
  std::fill(data_, data_ + count, fill);
}

PixelBuffer::~PixelBuffer() {
  if (!data_) return;
  if (memory_) memory_->release(data_);
  else delete[] data_;
}

void PixelBuffer::fill(Pixel value) { std::fill(data_, data_ + size_, value); }

void PixelBuffer::swap(PixelBuffer& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(memory_, other.memory_);
}

void Surface::setArea(const Rect& newArea, Pixel fill) {
  Rect target = newArea.empty() ? Rect{} : newArea;
  if (target == area) return;
  PixelBuffer next(static_cast<size_t>(target.width()) * target.height(), fill, memory);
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
