// Surfaces changing their area: kept pixels, filled pixels, pixels left to the coming
// repaint, and memory kept while it is large enough.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/pixels.h"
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

// Solid rectangles change nothing that is drawn: each case is drawn on a surface that
// keeps its solid fills and on one whose every pixel is brought into memory after each
// step, and the two must show the same picture and, once brought in, hold the same
// memory.
TEST(SurfaceTest, SolidFillsGiveThePicturesOfWrittenOnes) {
  struct Pair {
    Surface lazy, eager;
  };
  using Step = std::function<void(gdi::DeviceContext&, Surface&)>;
  auto fill = [](Rect r, COLORREF c) -> Step {
    return [=](gdi::DeviceContext& dc, Surface&) { gdi::FillSolid(dc, r, c); };
  };
  auto text = [](int x, int y, COLORREF fg, COLORREF bg, bool opaque) -> Step {
    return [=](gdi::DeviceContext& dc, Surface&) { gdi::DrawTextLine(dc, x, y, "600 pixels by 450 pixels", -1, fg, bg, opaque); };
  };
  auto resize = [](Rect to, Pixel with, Rect redrawn) -> Step {
    // What the resize leaves undefined is drawn over at once, as the window system does.
    return [=](gdi::DeviceContext&, Surface& s) {
      s.setArea(to, with, redrawn);
      s.fill(redrawn, 0x00FF00);
    };
  };
  kernel::IconImage icon;
  icon.width = icon.height = 12;
  for (int i = 0; i < 144; ++i) {
    icon.andMask.push_back(i % 3 == 0);
    icon.xorMask.push_back(i % 5 < 2);
  }
  std::vector<Step> many;
  unsigned seed = 7;
  auto next = [&](int n) { return static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % n; };
  for (int i = 0; i < 150; ++i) {
    const int x = next(200) - 10, y = next(120) - 10;
    many.push_back(fill({x, y, x + 2 + next(60), y + 1 + next(40)}, static_cast<COLORREF>(next(4) * 0x404040 + i)));
  }
  many.push_back(text(20, 50, 0x000000, 0xFFFFFF, false));
  const char* const check[] = {"#..#", ".##.", "#..#"};
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"background, then the line opaque and transparent",
       {fill({0, 0, 200, 120}, 0xFFFFFF), text(10, 16, 0x000000, 0xFFFFFF, true), text(30, 60, 0x0000FF, 0, false)}},
      {"white on black", {fill({0, 0, 200, 120}, 0x000000), text(10, 16, 0xFFFFFF, 0x000000, true)}},
      {"overlapping fills, small and large, of several colours",
       {fill({0, 0, 200, 120}, 0x808080), fill({20, 10, 180, 100}, 0x123456), fill({40, 20, 60, 30}, 0x123456),
        fill({50, 50, 53, 53}, 0xFF0000), fill({0, 40, 200, 42}, 0x00FF00), fill({100, 0, 101, 120}, 0x0000FF),
        fill({-20, -20, 30, 30}, 0xFFFFFF)}},
      {"inversions, icons, dotted frames and patterns over solid colours",
       {fill({0, 0, 200, 120}, 0xFFFFFF), fill({10, 10, 90, 70}, 0x000000),
        [](gdi::DeviceContext& dc, Surface&) { gdi::InvertRect(dc, {50, 30, 150, 50}); },
        [&](gdi::DeviceContext& dc, Surface&) { gdi::DrawIconImage(dc, 80, 60, icon); },
        [](gdi::DeviceContext& dc, Surface&) { gdi::DottedFrame(dc, {5, 5, 120, 90}); },
        [&](gdi::DeviceContext& dc, Surface&) { gdi::FillPattern(dc, 140, 20, check, 4, 3, 16, 12, 0x0000FF); },
        fill({60, 40, 70, 48}, 0x000000)}},
      {"more fills than are kept as rectangles", many},
      {"resizes: larger, smaller, off the screen at the left and top",
       {fill({0, 0, 200, 120}, 0xFFFFFF), text(10, 16, 0, 0xFFFFFF, true), resize({0, 0, 260, 150}, 0xABCDEF, {}),
        resize({0, 0, 240, 140}, 0xFFFFFF, {10, 20, 230, 130}), text(15, 30, 0, 0xFFFFFF, true),
        resize({30, 20, 180, 100}, 0xFFFFFF, {}), resize({0, 0, 200, 120}, 0x336699, {40, 30, 190, 110}),
        fill({0, 0, 60, 60}, 0x000000)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair p;
    std::vector<HDC> contexts;
    for (Surface* s : {&p.lazy, &p.eager}) {
      s->setArea({0, 0, 200, 120}, 0x336699);
      gdi::DcSetup setup;
      setup.window = 1;
      setup.clientArea = true;
      setup.surface = s;
      // A clip of two pieces, as around a child window.
      gdi::Region clip(Rect{0, 0, 400, 60});
      clip.add({0, 60, 150, 400});
      setup.clip = clip;
      contexts.push_back(gdi::CreateContext(setup));
    }
    for (const Step& step : c.steps) {
      step(*gdi::LookupContext(contexts[0]), p.lazy);
      step(*gdi::LookupContext(contexts[1]), p.eager);
      p.eager.materialize(p.eager.area);
      ASSERT_TRUE(p.eager.solids().empty());
    }
    for (HDC h : contexts) gdi::DeleteContext(h);
    ASSERT_EQ(p.lazy.area, p.eager.area);
    const std::vector<gdi::SolidRect>& solids = p.lazy.solids();
    EXPECT_LE(solids.size(), 64u);
    for (size_t i = 0; i < solids.size(); ++i) {
      EXPECT_EQ(solids[i].rect.intersect(p.lazy.area), solids[i].rect) << "outside the area";
      for (size_t j = i + 1; j < solids.size(); ++j)
        EXPECT_TRUE(solids[i].rect.intersect(solids[j].rect).empty()) << "solid rectangles overlap";
    }
    const Rect& a = p.lazy.area;
    for (int y = a.top; y < a.bottom; ++y)
      for (int x = a.left; x < a.right; ++x) ASSERT_EQ(p.lazy.at(x, y), p.eager.at(x, y)) << x << "," << y;
    p.lazy.materialize(a);
    EXPECT_TRUE(p.lazy.solids().empty());
    for (int y = a.top; y < a.bottom; ++y)
      for (int x = a.left; x < a.right; ++x) ASSERT_EQ(*p.lazy.pixel(x, y), *p.eager.pixel(x, y)) << x << "," << y;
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
