#include "platform/screen/wayland/wayland_buffers.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace screen {

namespace {

// More than this many buffers for one window means the compositor holds on to them;
// then a held one is reused rather than memory taken without end.
constexpr size_t kMostBuffers = 4;

void OnRelease(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {OnRelease};

// Gives `b` a new wl_buffer, keeping its file if that is large enough. 100 by 50 padded to 102 by
// 50 needs 102 * 50 * 4 = 20400 bytes, in rows of 408.
bool MakeBuffer(ShmBuffer& b, wl_shm* shm, int width, int height, int paddedWidth, int paddedHeight) {
  size_t bytes = static_cast<size_t>(paddedWidth) * paddedHeight * 4;
  if (b.file.size() < bytes && !b.file.create(bytes)) return false;
  b.width = width;
  b.height = height;
  b.paddedWidth = paddedWidth;
  b.paddedHeight = paddedHeight;
  // Only a padded buffer needs its alpha: the padding is transparent, the rest opaque.
  uint32_t format = WL_SHM_FORMAT_XRGB8888;
  if (b.padded()) {
    format = WL_SHM_FORMAT_ARGB8888;
    // A reused file still holds old pixels, and fill() never writes the padding, so it is cleared
    // here.
    std::memset(b.file.data(), 0, bytes);
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, b.file.fd(), static_cast<int32_t>(b.file.size()));
  b.buffer = wl_shm_pool_create_buffer(pool, 0, paddedWidth, paddedHeight, paddedWidth * 4, format);
  wl_shm_pool_destroy(pool);  // the buffer keeps the memory
  // The listener keeps the address of `b`, which must therefore not move; BufferSet holds its
  // buffers by unique_ptr, so growing the vector leaves them in place.
  wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
  b.stale = gdi::Region(gdi::Rect{0, 0, width, height});
  return true;
}

}  // namespace

ShmBuffer::~ShmBuffer() {
  if (buffer) wl_buffer_destroy(buffer);
}

ShmBuffer* BufferSet::acquire(wl_shm* shm, int width, int height, int paddedWidth, int paddedHeight) {
  if (width <= 0 || height <= 0 || paddedWidth < width || paddedHeight < height) return nullptr;
  size_t bytes = static_cast<size_t>(paddedWidth) * paddedHeight * 4;
  ShmBuffer* roomy = nullptr;
  for (auto& b : buffers_) {
    if (b->busy) continue;
    if (b->width == width && b->height == height && b->paddedWidth == paddedWidth && b->paddedHeight == paddedHeight)
      return b.get();
    // Remembered only as second best: a later buffer of the exact size can be returned as it is,
    // with its pixels and stale region intact.
    if (!roomy && b->file.size() >= bytes) roomy = b.get();
  }
  ShmBuffer* b = roomy;
  // A free buffer whose file is too small is still better than another one: MakeBuffer replaces
  // its file, and the set does not grow.
  if (!b) {
    for (auto& o : buffers_)
      if (!o->busy && !b) b = o.get();
  }
  if (!b && buffers_.size() >= kMostBuffers) b = buffers_.front().get();
  if (!b) {
    buffers_.push_back(std::make_unique<ShmBuffer>());
    b = buffers_.back().get();
  }
  if (b->buffer) {
    wl_buffer_destroy(b->buffer);
    b->buffer = nullptr;
  }
  b->busy = false;
  if (!MakeBuffer(*b, shm, width, height, paddedWidth, paddedHeight)) return nullptr;
  return b;
}

void BufferSet::fill(ShmBuffer& b, const gdi::Surface& surface, const gdi::Rect& dirty) {
  const gdi::Rect& area = surface.area;
  gdi::Rect all{0, 0, b.width, b.height};
  b.stale.add(dirty.offset(-area.left, -area.top).intersect(all));
  auto* to = static_cast<gdi::Pixel*>(b.file.data());
  bool opaque = b.padded();  // the buffer's alpha counts: ours is made opaque
  gdi::Rect inside = all.intersect({0, 0, area.width(), area.height()});
  // The parts the surface keeps as solid colours are filled here straight from their
  // colour: the surface's memory under them is never touched, so a window that is
  // mostly background costs one copy of its pixels (the buffer), not two.
  gdi::Region inMemory;
  for (const gdi::Rect& r : b.stale.rects()) inMemory.add(r.intersect(inside));
  for (const gdi::SolidRect& solid : surface.solids()) {
    gdi::Rect sr = solid.rect.offset(-area.left, -area.top).intersect(inside);
    if (sr.empty()) continue;
    gdi::Pixel value = opaque ? solid.value | 0xFF000000u : solid.value;
    for (const gdi::Rect& r : b.stale.rects()) {
      gdi::Rect c = sr.intersect(r);
      if (c.empty()) continue;
      for (int y = c.top; y < c.bottom; ++y) {
        gdi::Pixel* row = to + static_cast<size_t>(y) * b.paddedWidth + c.left;
        std::fill(row, row + c.width(), value);
      }
    }
    inMemory.subtract(sr);
  }
  for (const gdi::Rect& c : inMemory.rects()) {
    surface.materialize(c.offset(area.left, area.top));
    for (int y = c.top; y < c.bottom; ++y) {
      gdi::Pixel* row = to + static_cast<size_t>(y) * b.paddedWidth + c.left;
      const gdi::Pixel* from = surface.pixel(area.left + c.left, area.top + y);
      if (opaque) {
        for (int x = 0; x < c.width(); ++x) row[x] = from[x] | 0xFF000000u;
      } else {
        std::memcpy(row, from, static_cast<size_t>(c.width()) * sizeof(gdi::Pixel));
      }
    }
  }
  b.stale.clear();
}

// `buffer` itself gets no stale pixels, as fill() has just brought it up to date.
void BufferSet::committed(ShmBuffer* buffer, const gdi::Region& damage) {
  buffer->busy = true;
  for (auto& b : buffers_)
    if (b.get() != buffer)
      for (const gdi::Rect& r : damage.rects()) b->stale.add(r);
}

void BufferSet::forget() {
  for (auto& b : buffers_) b->stale = gdi::Region(gdi::Rect{0, 0, b->width, b->height});
}

}  // namespace screen
