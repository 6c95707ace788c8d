// The wl_shm buffers of one window: the compositor reads a buffer until it releases
// it, so a window has at least two, and each new picture goes into one that is free.
//
// A buffer holds the window's pixels as they were when it was last filled; what has
// changed since (`stale`) is copied from the window's surface before it is shown
// again, so only changed pixels are ever copied, and only damaged ones committed.
//
// A buffer may be larger than the window (by less than a logical pixel, see
// wayland_scale.h): the window's pixels are then opaque at its top-left and the rest is
// transparent.
#ifndef TAVRINEL_SCREEN_WAYLAND_BUFFERS_H
#define TAVRINEL_SCREEN_WAYLAND_BUFFERS_H

#include <memory>
#include <vector>

#include "platform/gdi/geometry.h"
#include "platform/gdi/surface.h"
#include "platform/screen/mapped_file.h"

struct wl_buffer;
struct wl_shm;

namespace screen {

struct ShmBuffer {
  MappedFile file;
  wl_buffer* buffer = nullptr;
  int width = 0, height = 0;              // the window's pixels
  int paddedWidth = 0, paddedHeight = 0;  // the buffer's
  bool padded() const { return paddedWidth != width || paddedHeight != height; }
  bool busy = false;   // committed, and not yet released by the compositor
  gdi::Region stale;   // pixels that the surface has changed since this buffer was filled
  ~ShmBuffer();
};

class BufferSet {
 public:
  // A buffer that the compositor does not hold, `width` by `height` padded to
  // `paddedWidth` by `paddedHeight`: one whose memory is large enough where there is
  // one, else a new one. Null when there is no memory.
  ShmBuffer* acquire(wl_shm* shm, int width, int height, int paddedWidth, int paddedHeight);
  // Copies what `buffer` lacks, and `dirty`, from `surface` (whose area it shows).
  static void fill(ShmBuffer& buffer, const gdi::Surface& surface, const gdi::Rect& dirty);
  // `buffer` goes to the compositor with `damage` changed: the others lack it now.
  void committed(ShmBuffer* buffer, const gdi::Region& damage);
  // Every buffer must be filled whole before it is shown again.
  void forget();
  size_t count() const { return buffers_.size(); }

 private:
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

}  // namespace screen

#endif
