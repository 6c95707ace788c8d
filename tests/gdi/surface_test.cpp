// Surfaces changing their area: kept pixels, filled pixels, pixels left to the coming
// repaint, and memory kept while it is large enough.
#include <gtest/gtest.h>

#include "platform/gdi/draw.h"
#include "platform/gdi/surface.h"
#include "tests/gdi/gdi_fixture.h"

namespace {

using gdi::Pixel;
using gdi::Rect;
using gdi::Surface;

// A value of its own for each window-relative place.
Pixel Pattern(int x, int y) { return static_cast<Pixel>((x & 0xFFF) << 12 | (y & 0xFFF)); }

void Paint(Surface& s) {
  s.materialize(s.area);
  for (int y = s.area.top; y < s.area.bottom; ++y)
    for (int x = s.area.left; x < s.area.right; ++x) *s.pixel(x, y) = Pattern(x, y);
}

// Every pixel of the new area: kept where the old area had it, the fill elsewhere,
// anything inside `redrawn`.
void ExpectArea(const Surface& s, const Rect& old, const Rect& redrawn, Pixel fill) {
  for (int y = s.area.top; y < s.area.bottom; ++y)
    for (int x = s.area.left; x < s.area.right; ++x) {
      if (redrawn.contains(x, y)) continue;
      ASSERT_EQ(s.at(x, y), old.contains(x, y) ? Pattern(x, y) : fill) << x << "," << y;
    }
}

TEST(SurfaceTest, ChangesOfAreaKeepWhatBothShareAndFillTheRest) {
  struct Case {
    const char* what;
    Rect from, to, redrawn;
  } cases[] = {
      {"wider and taller", {0, 0, 60, 40}, {0, 0, 90, 70}, {}},
      {"narrower and shorter", {0, 0, 90, 70}, {0, 0, 70, 60}, {}},
      {"narrower, taller", {0, 0, 90, 40}, {0, 0, 50, 70}, {}},
      {"wider, shorter", {0, 0, 50, 70}, {0, 0, 90, 40}, {}},
      {"off the screen at the left and top", {0, 0, 80, 60}, {30, 20, 80, 60}, {}},
      {"back on the screen", {30, 20, 80, 60}, {0, 0, 80, 60}, {}},
      {"no overlap", {0, 0, 40, 30}, {50, 40, 70, 60}, {}},
      {"client redrawn", {0, 0, 80, 60}, {0, 0, 70, 75}, {4, 20, 66, 71}},
      {"client redrawn, smaller", {0, 0, 80, 60}, {0, 0, 76, 58}, {4, 20, 72, 54}},
      {"redrawn past the area", {0, 0, 80, 60}, {0, 0, 60, 50}, {-5, 10, 200, 200}},
      {"to nothing", {0, 0, 80, 60}, {}, {}},
  };
  // Each in memory of just the old size, and in memory with room to spare, where the
  // pixels move within it.
  for (bool roomy : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (roomy ? ", in memory with room" : ""));
      Surface s;
      if (roomy) s.setArea({0, 0, 90, 80});
      s.setArea(c.from, 0);
      Paint(s);
      s.setArea(c.to, 0xABCDEF, c.redrawn);
      EXPECT_EQ(s.area, c.to);
      EXPECT_EQ(s.pixels.size(), static_cast<size_t>(c.to.width()) * c.to.height());
      ExpectArea(s, c.from, c.redrawn, 0xABCDEF);
    }
  }
}

TEST(SurfaceTest, MemoryIsKeptWhileLargeEnoughAndGrowsByHalf) {
  Surface s;
  s.setArea({0, 0, 100, 100});
  const Pixel* first = s.pixels.data();
  EXPECT_EQ(s.pixels.capacity(), 10000u);

  // Smaller, but not far too large for it: the same memory.
  s.setArea({0, 0, 80, 70});
  EXPECT_EQ(s.pixels.data(), first);
  s.setArea({0, 0, 100, 100});
  EXPECT_EQ(s.pixels.data(), first);

  // Larger: half as much again, so the next few steps fit.
  s.setArea({0, 0, 101, 100});
  EXPECT_EQ(s.pixels.capacity(), 15000u);
  const Pixel* grown = s.pixels.data();
  s.setArea({0, 0, 120, 120});
  EXPECT_EQ(s.pixels.data(), grown);

  // Far smaller: given back.
  s.setArea({0, 0, 30, 30});
  EXPECT_EQ(s.pixels.capacity(), 900u);
  s.setArea({});
  EXPECT_EQ(s.pixels.capacity(), 0u);
  EXPECT_EQ(s.pixels.data(), nullptr);
}

TEST_F(GdiTest, SolidFillsOfAnyColourCoverExactlyTheirRectangle) {
  gdi::DeviceContext& dc = *gdi::LookupContext(hdc);
  // Byte-uniform and other colours, narrower than the surface and as wide as it.
  const Rect rects[] = {{3, 2, 41, 19}, {-kOx, 7, 320 - kOx, 30}, {5, 5, 6, 6}};
  for (Pixel color : {0x000000u, 0xFFFFFFu, 0x123456u, 0x00FF00u}) {
    for (const Rect& r : rects) {
      surface.fill(surface.area, kBack);
      gdi::FillSolid(dc, r, color);
      const Pixel expected = gdi::PixelFromColorRef(color);
      EXPECT_EQ(CountNot(expected, r, true), 0) << std::hex << color;
      EXPECT_EQ(CountNot(kBack, r, false), 0) << std::hex << color;
    }
  }
}

}  // namespace
