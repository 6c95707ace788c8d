// Our surfaces' pixels on the screen: the parts kept as solid colours as fills that
// the server draws, the rest through MIT-SHM where the surface lies in memory the
// server shares, else by XPutImage, converted where the visual's layout is not ours.
#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "platform/base/unused_stack.h"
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

// Our pixel's colour in the visual's layout.
unsigned long VisualPixel(const Visual& visual, gdi::Pixel p) {
  return PlaceChannel((p >> 16) & 0xFF, visual.red_mask) | PlaceChannel((p >> 8) & 0xFF, visual.green_mask) |
         PlaceChannel(p & 0xFF, visual.blue_mask);
}

// Bounds what a window remembers of the colours it shows.
constexpr size_t kMostShownSolids = 128;

// A rectangle holding every other.
constexpr gdi::Rect kEverywhere{std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                                std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};

// What of `solids` lies within `within` and outside `area`.
std::vector<gdi::SolidRect> SolidsOutside(const std::vector<gdi::SolidRect>& solids, const gdi::Rect& within,
                                          const gdi::Rect& area) {
  std::vector<gdi::SolidRect> kept;
  for (const gdi::SolidRect& old : solids)
    if (const gdi::Rect inside = old.rect.intersect(within); !inside.empty())
      gdi::ForEachPartOutside(inside, area, [&](const gdi::Rect& part) { kept.push_back({part, old.value}); });
  return kept;
}

}  // namespace

void ForgetShownSolids(XWin& w, const gdi::Rect& area) {
  if (w.skippedArea.overlaps(area)) w.paintedArea = gdi::Rect{};
  w.shownSolids = SolidsOutside(w.shownSolids, kEverywhere, area);
}

void X11Screen::State::putConverted(XWin& w, const gdi::Surface& s, const gdi::Rect& d) {
  Visual* visual = x->visual;
  XImageOwner img{XCreateImage(dpy, visual, static_cast<unsigned>(x->depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(d.width()), static_cast<unsigned>(d.height()), 32, 0)};
  if (!img) return;
  img->data = static_cast<char*>(std::malloc(static_cast<size_t>(img->bytes_per_line) * img->height));
  if (!img->data) return;
  for (int py = d.top; py < d.bottom; ++py) {
    for (int px = d.left; px < d.right; ++px) {
      gdi::Pixel p = *s.pixel(px, py);
      XPutPixel(img.get(), px - d.left, py - d.top, VisualPixel(*visual, p));
    }
  }
  XPutImage(dpy, w.id, x->gcFor(w.id), img.get(), 0, 0, d.left, d.top, static_cast<unsigned>(d.width()),
            static_cast<unsigned>(d.height()));
}

void X11Screen::present(HWND hwnd, const gdi::Surface& surface, const gdi::Rect& dirty) {
  s_->x->finishStart();
  State& s = *s_;
  s.presentPixels(hwnd, surface, dirty);
  // The icon's large sizes come once the first picture is on its way: the server
  // takes requests in order, so they never hold the picture back. That ends the start's
  // passing allocations (the icon's bands, the font's loading, the connection's set-up):
  // the pages they leave free in the heap go back to the system, or every running copy
  // would keep them, and so do the stack's pages that its deepest calls touched (the
  // drawing of the first glyphs took some 50 kB).
  if (XWin* w = s.find(hwnd); w && w->paintedSerial && SendRestOfIcon(*s.x, *w)) {
    base::ReleaseUnusedStack();
    malloc_trim(0);
  }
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
  GC gc = c.gcFor(w->id);

  // The parts that the surface keeps as solid colours are filled by the server, one
  // request for each colour, and not at all where the window shows that colour from an
  // earlier fill (the background of a window being sized, say); only the rest of the
  // pixels are sent. The two never overlap, so their order makes no difference.
  if (!w->mapped) w->shownSolids.clear();
  // The server keeps no more of the window than the part on the screen, and all of `d`
  // is drawn now.
  std::vector<gdi::SolidRect> stillShown = SolidsOutside(w->shownSolids, shown, d);
  gdi::Region inMemory(d);
  std::vector<std::pair<gdi::Pixel, XRectangle>> fills;
  gdi::Rect skipped;
  gdi::Region send;  // of one solid, what the window does not show yet
  for (const gdi::SolidRect& solid : surface.solids()) {
    const gdi::Rect r = solid.rect.intersect(d);
    if (r.empty()) continue;
    inMemory.subtract(r);
    const gdi::Pixel rgb = gdi::RgbOf(solid.value);
    send.clear();
    send.add(r);
    for (const gdi::SolidRect& old : w->shownSolids)
      if (gdi::RgbOf(old.value) == rgb && old.rect.overlaps(r)) {
        send.subtract(old.rect);
        skipped = skipped.unite(old.rect.intersect(r));
      }
    for (const gdi::Rect& p : send.rects())
      fills.push_back({rgb, XRectangle{static_cast<short>(p.left), static_cast<short>(p.top),
                                       static_cast<unsigned short>(p.width()), static_cast<unsigned short>(p.height())}});
    stillShown.push_back({r, rgb});
  }
  // Forgetting is always safe: the smallest go when there are many.
  while (stillShown.size() > kMostShownSolids) {
    stillShown.erase(std::min_element(stillShown.begin(), stillShown.end(), [](const auto& a, const auto& b) {
      return a.rect.pixelCount() < b.rect.pixelCount();
    }));
  }
  w->shownSolids.swap(stillShown);
  w->skippedArea = skipped;
  if (!fills.empty()) {
    std::stable_sort(fills.begin(), fills.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<XRectangle> rects;
    for (size_t i = 0; i < fills.size();) {
      const gdi::Pixel rgb = fills[i].first;
      rects.clear();
      for (; i < fills.size() && fills[i].first == rgb; ++i) rects.push_back(fills[i].second);
      XSetForeground(s.dpy, gc, c.directPixels ? rgb : VisualPixel(*c.visual, rgb));
      XFillRectangles(s.dpy, w->id, gc, rects.data(), static_cast<int>(rects.size()));
    }
  }
  if (inMemory.empty()) return;

  if (!c.directPixels) {
    for (const gdi::Rect& r : inMemory.rects()) s.putConverted(*w, surface, r);
    return;
  }
  auto* data = reinterpret_cast<char*>(const_cast<gdi::Pixel*>(surface.pixels.data()));
  auto areaWidth = static_cast<unsigned>(shown.width()), areaHeight = static_cast<unsigned>(shown.height());
  if (SharedPixels::Segment* segment = c.shared ? c.shared->segmentOf(surface.pixels.data()) : nullptr) {
    // The surface is in memory the server reads itself: one request a piece, nothing
    // copied, and no word back when it is done (waitForServer asks instead).
    XFlushGC(s.dpy, gc);
    const auto gcontext = static_cast<xcb_gcontext_t>(XGContextFromGC(gc));
    const auto offset = static_cast<uint32_t>(data - segment->address);
    for (const gdi::Rect& r : inMemory.rects())
      xcb_shm_put_image(c.xcb, static_cast<xcb_drawable_t>(w->id), gcontext, static_cast<uint16_t>(areaWidth),
                        static_cast<uint16_t>(areaHeight), static_cast<uint16_t>(r.left - shown.left),
                        static_cast<uint16_t>(r.top - shown.top), static_cast<uint16_t>(r.width()),
                        static_cast<uint16_t>(r.height()), static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                        static_cast<uint8_t>(c.depth), XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment->id, offset);
    c.shared->waitForServer();
    // A segment the server refused showed nothing: its pixels go as an image.
    if (c.shared->attached(*segment)) return;
  }
  // The surface's own rows, sent as they are.
  XImageOverPixels img{XCreateImage(s.dpy, c.visual, static_cast<unsigned>(c.depth), ZPixmap, 0, data, areaWidth,
                                    areaHeight, 32, shown.width() * 4)};
  if (!img) return;
  img->byte_order = c.hostByteOrder;
  for (const gdi::Rect& r : inMemory.rects())
    XPutImage(s.dpy, w->id, gc, img.get(), r.left - shown.left, r.top - shown.top, r.left, r.top,
              static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()));
}

}  // namespace screen
