#include "platform/screen/wayland/wayland_buffers.h"

#include <wayland-client.h>

#include <cstring>

namespace screen {

namespace {

// More than this many buffers for one window means the compositor holds on to them;
// then a held one is reused rather than memory taken without end.
constexpr size_t kMostBuffers = 4;

void OnRelease(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {OnRelease};

bool MakeBuffer(ShmBuffer& b, wl_shm* shm, int width, int height) {
  size_t bytes = static_cast<size_t>(width) * height * 4;
  if (b.file.size() < bytes && !b.file.create(bytes)) return false;
  wl_shm_pool* pool = wl_shm_create_pool(shm, b.file.fd(), static_cast<int32_t>(b.file.size()));
  b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);  // the buffer keeps the memory
  wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
  b.width = width;
  b.height = height;
  b.stale = gdi::Region(gdi::Rect{0, 0, width, height});
  return true;
}

}  // namespace

ShmBuffer::~ShmBuffer() {
  if (buffer) wl_buffer_destroy(buffer);
}

ShmBuffer* BufferSet::acquire(wl_shm* shm, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  size_t bytes = static_cast<size_t>(width) * height * 4;
  ShmBuffer* roomy = nullptr;
  for (auto& b : buffers_) {
    if (b->busy) continue;
    if (b->width == width && b->height == height) return b.get();
    if (!roomy && b->file.size() >= bytes) roomy = b.get();
  }
  ShmBuffer* b = roomy;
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
  if (!MakeBuffer(*b, shm, width, height)) return nullptr;
  return b;
}

void BufferSet::fill(ShmBuffer& b, const gdi::Surface& surface, const gdi::Rect& dirty) {
  const gdi::Rect& area = surface.area;
  gdi::Rect all{0, 0, b.width, b.height};
  b.stale.add(dirty.offset(-area.left, -area.top).intersect(all));
  auto* to = static_cast<gdi::Pixel*>(b.file.data());
  for (const gdi::Rect& r : b.stale.rects()) {
    gdi::Rect c = r.intersect(all).intersect({0, 0, area.width(), area.height()});
    for (int y = c.top; y < c.bottom; ++y)
      std::memcpy(to + static_cast<size_t>(y) * b.width + c.left, surface.pixel(area.left + c.left, area.top + y),
                  static_cast<size_t>(c.width()) * sizeof(gdi::Pixel));
  }
  b.stale.clear();
}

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
