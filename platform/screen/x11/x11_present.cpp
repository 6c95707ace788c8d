// Our surfaces' pixels on the screen: through MIT-SHM where the surface lies in memory
// the server shares, else by XPutImage, converted where the visual's layout is not ours.
#include <bit>
#include <cstdlib>

#include "platform/screen/x11/x11_owners.h"
#include "platform/screen/x11/x11_screen_state.h"
#include "platform/screen/x11/x11_window.h"

namespace screen {

namespace {

// An 8-bit channel placed into a visual's colour mask.
unsigned long PlaceChannel(unsigned v, unsigned long mask) {
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  unsigned long value = bits >= 8 ? static_cast<unsigned long>(v) << (bits - 8) : v >> (8 - bits);
  return (value << shift) & mask;
}

}  // namespace

void X11Screen::State::putConverted(XWin& w, const gdi::Surface& s, const gdi::Rect& d) {
  Visual* visual = x->visual;
  XImageOwner img{XCreateImage(dpy, visual, static_cast<unsigned>(x->depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(d.width()), static_cast<unsigned>(d.height()), 32, 0)};
  if (!img) return;
  img->data = static_cast<char*>(std::malloc(static_cast<size_t>(img->bytes_per_line) * img->height));
  if (!img->data) return;
  for (int py = d.top; py < d.bottom; ++py) {
    for (int px = d.left; px < d.right; ++px) {
      gdi::Pixel p = s.at(px, py);
      unsigned long v = PlaceChannel((p >> 16) & 0xFF, visual->red_mask) |
                        PlaceChannel((p >> 8) & 0xFF, visual->green_mask) | PlaceChannel(p & 0xFF, visual->blue_mask);
      XPutPixel(img.get(), px - d.left, py - d.top, v);
    }
  }
  XPutImage(dpy, w.id, x->gcFor(w.id), img.get(), 0, 0, d.left, d.top, static_cast<unsigned>(d.width()),
            static_cast<unsigned>(d.height()));
}

void X11Screen::present(HWND hwnd, const gdi::Surface& surface, const gdi::Rect& dirty) {
  State& s = *s_;
  s.presentPixels(hwnd, surface, dirty);
  // The icon's large sizes come once the first picture is on its way: the server
  // takes requests in order, so they never hold the picture back.
  if (XWin* w = s.find(hwnd); w && w->paintedSerial) SendRestOfIcon(*s.x, *w);
}

void X11Screen::State::presentPixels(HWND hwnd, const gdi::Surface& surface, const gdi::Rect& dirty) {
  State& s = *this;
  Connection& c = *s.x;
  XWin* w = s.find(hwnd);
  // Sent as soon as the map is asked for: with no window manager the window is mapped
  // by then, and the picture comes without waiting for the server's exposure. Where a
  // window manager holds the map back, the server drops these pixels and the exposure
  // that follows the map brings them again.
  if (!w || !w->visible) return;
  const gdi::Rect& shown = surface.area;
  gdi::Rect d = dirty.intersect(shown);
  if (d.empty()) return;
  w->paintedSerial = NextRequest(s.dpy);
  w->paintedArea = d;
  int sx = d.left - shown.left;
  auto width = static_cast<unsigned>(d.width());
  if (!c.directPixels) {
    s.putConverted(*w, surface, d);
    return;
  }
  GC gc = c.gcFor(w->id);
  auto* data = reinterpret_cast<char*>(const_cast<gdi::Pixel*>(surface.pixels.data()));
  auto areaWidth = static_cast<unsigned>(shown.width()), areaHeight = static_cast<unsigned>(shown.height());
  if (XShmSegmentInfo* segment = c.shared ? c.shared->segmentOf(surface.pixels.data()) : nullptr) {
    // The surface is in memory the server reads itself: one request, nothing copied.
    XImageOverPixels img{XShmCreateImage(s.dpy, c.visual, static_cast<unsigned>(c.depth), ZPixmap, data, segment,
                                         areaWidth, areaHeight)};
    if (img) {
      XShmPutImage(s.dpy, w->id, gc, img.get(), sx, d.top - shown.top, d.left, d.top, width,
                   static_cast<unsigned>(d.height()), False);
      c.shared->waitForServer();
      return;
    }
  }
  // The surface's own rows, sent as they are.
  XImageOverPixels img{XCreateImage(s.dpy, c.visual, static_cast<unsigned>(c.depth), ZPixmap, 0, data, areaWidth,
                                    areaHeight, 32, shown.width() * 4)};
  if (!img) return;
  img->byte_order = c.hostByteOrder;
  XPutImage(s.dpy, w->id, gc, img.get(), sx, d.top - shown.top, d.left, d.top, width,
            static_cast<unsigned>(d.height()));
}

}  // namespace screen
