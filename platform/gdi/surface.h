// Surface: the pixels of one top-level window, kept by the window system.
//
// Only the part of the window that lies on the screen has pixels, so a window of
// 32767 by 32767 pixels costs no more memory than the screen itself. Coordinates are
// window-relative: (0,0) is the top-left corner of the window's frame.
#ifndef TAVRINEL_GDI_SURFACE_H
#define TAVRINEL_GDI_SURFACE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/geometry.h"

namespace gdi {

// 0x??RRGGBB, the layout of a 24-bit TrueColor X image, of a wl_shm XRGB8888 buffer
// and of our PNG rows. The top byte is unused and may hold anything: X servers and
// compositors ignore it there, and whatever compares or writes out pixels masks it
// (RgbOf). A solid colour is stored with its blue byte repeated there, so that white
// (0xFFFFFFFF), black (0) and the greys fill at the speed of a memset.
typedef uint32_t Pixel;

constexpr uint32_t kRgbMask = 0xFFFFFF;

// The colour of a pixel, 0x00RRGGBB, whatever its top byte holds.
constexpr uint32_t RgbOf(Pixel p) { return p & kRgbMask; }
constexpr bool SameColor(Pixel a, Pixel b) { return RgbOf(a ^ b) == 0; }

constexpr Pixel PixelFromColorRef(uint32_t colorref) {
  // COLORREF is 0x00BBGGRR.
  return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF) | ((colorref >> 16) & 0xFF) << 24;
}

constexpr Pixel kWhitePixel = PixelFromColorRef(0xFFFFFF);

// Memory for pixels that a screen may offer: the X11 screen's is shared with the X
// server, which then shows a surface without a copy. Without one, the heap serves.
class PixelMemory {
 public:
  virtual ~PixelMemory() = default;
  // Room for `count` pixels, or nullptr when there is none (the heap is used instead).
  virtual Pixel* allocate(size_t count) = 0;
  virtual void release(Pixel* pixels) = 0;
};

// The pixels of a surface: from the heap, or from a PixelMemory that it keeps alive.
// It has room for `capacity()` pixels, of which the first `size()` are in use, so that
// a surface can change its size within that room without new memory.
class PixelBuffer {
 public:
  PixelBuffer() = default;
  // Room for `capacity` pixels, `count` of them in use; their values are undefined.
  PixelBuffer(size_t count, size_t capacity, std::shared_ptr<PixelMemory> memory);
  PixelBuffer(PixelBuffer&& other) noexcept { swap(other); }
  PixelBuffer& operator=(PixelBuffer&& other) noexcept {
    PixelBuffer(std::move(other)).swap(*this);
    return *this;
  }
  ~PixelBuffer();

  Pixel* data() { return data_; }
  const Pixel* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  // Within the capacity only. Heap pages wholly past the pixels in use, once there are
  // a few of them, are given back to the system (and come back as zeros when touched
  // again), so that a surface keeping room to grow costs no memory for it.
  void resize(size_t count);
  void swap(PixelBuffer& other) noexcept;

 private:
  Pixel* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t touched_ = 0;  // the most pixels in use since the last pages were given back
  std::shared_ptr<PixelMemory> memory_;  // where data_ came from; null: the heap
};

// A part of a surface that is all one colour, kept as that colour rather than written
// into the pixels' memory.
struct SolidRect {
  Rect rect;
  Pixel value;
};

// The pixels of one top-level window. Solid fills are not written out: the surface
// notes "this rectangle is colour C" (`solids()`), and the memory under such a
// rectangle holds nothing that counts. Whatever reads or writes the memory of a part
// first brings that part in (`materialize`), so every reader sees the same picture as
// if each fill had been written out. The X11 screen sends the solid parts as fills
// that the server draws, and memory never written costs neither our memory nor the
// copy to the server.
struct Surface {
  Rect area;           // window-relative rectangle that has pixels
  PixelBuffer pixels;  // area.width() * area.height(), row-major; see materialize
  Rect dirty;          // changed since the screen was last shown them
  std::shared_ptr<PixelMemory> memory;  // where new pixels come from (null: the heap)

  // The memory of the pixel at window-relative (x, y), which must lie inside `area`,
  // and inside a part brought into memory by materialize.
  Pixel* pixel(int x, int y) {
    return pixels.data() + static_cast<size_t>(y - area.top) * area.width() + (x - area.left);
  }
  const Pixel* pixel(int x, int y) const {
    return pixels.data() + static_cast<size_t>(y - area.top) * area.width() + (x - area.left);
  }
  // The colour of the pixel at (x, y) inside `area`, wherever it is kept.
  Pixel at(int x, int y) const;

  // `r` (window-relative, clipped to the area) becomes `value`, noted as a solid
  // rectangle.
  void fill(const Rect& r, Pixel value);
  // Writes the solid colours that lie in `r` (clipped to the area) into memory:
  // afterwards pixel() may be read and written there. What the surface shows does not
  // change, so this is allowed on a surface seen as const.
  void materialize(const Rect& r) const;
  // The solid rectangles, disjoint, inside the area; every other pixel is in memory.
  const std::vector<SolidRect>& solids() const { return solids_; }

  // Gives the surface a new area; pixels in both the old and the new area are kept,
  // the rest are set to `fill`, except those in `redrawn` (window-relative), which are
  // left undefined: the caller has every one of them drawn before the surface is
  // shown. The memory is kept while it is large enough and not far too large, and
  // grows by half again, so that a window being sized seldom needs new memory.
  void setArea(const Rect& newArea, Pixel fill = kWhitePixel, const Rect& redrawn = Rect{});
  void markDirty(const Rect& r) { dirty = dirty.unite(r.intersect(area)); }

 private:
  void writeSolid(const Rect& r, Pixel value) const;
  void cutSolids(size_t first, const Rect& c, bool write) const;
  void keepSolidsBounded() const;
  // Mutable: bringing a part into memory changes how it is kept, not what it shows.
  mutable std::vector<SolidRect> solids_;
  mutable std::vector<SolidRect> scratch_;  // kept for its memory, between two calls
};

}  // namespace gdi

#endif
