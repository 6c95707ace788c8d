// Fills: PatBlt, FillRect with the stock brushes, frames, inversion, device caps.
#include <gtest/gtest.h>

#include "platform/gdi/draw.h"
#include "platform/gdi/objects.h"
#include "tests/gdi/gdi_fixture.h"

namespace {

using gdi::Rect;

TEST_F(GdiTest, PatBltFillsBlackOrWhiteAndMarksDirty) {
  // Position and size, where the checks take edges: 10 + 30 = 40 and 5 + 20 = 25, both exclusive.
  ASSERT_TRUE(PatBlt(hdc, 10, 5, 30, 20, BLACKNESS));
  EXPECT_EQ(CountNot(0x000000, {10, 5, 40, 25}, true), 0);
  EXPECT_EQ(CountNot(kBack, {10, 5, 40, 25}, false), 0);
  // The dirty rectangle is in surface coordinates, here {18, 11, 48, 31}. SetUp empties it, so it
  // holds this fill alone.
  EXPECT_EQ(surface.dirty, (Rect{10 + kOx, 5 + kOy, 40 + kOx, 25 + kOy}));

  ASSERT_TRUE(PatBlt(hdc, 10, 5, 30, 20, WHITENESS));
  EXPECT_EQ(CountNot(0xFFFFFF, {10, 5, 40, 25}, true), 0);
  ASSERT_TRUE(PatBlt(hdc, 10, 5, 30, 20, PATCOPY));  // the white brush
  EXPECT_EQ(CountNot(0xFFFFFF, {10, 5, 40, 25}, true), 0);
}

// A negative size extends left or up from the given point: x 40 with width -30 covers 10 up to 40,
// without a shift of one pixel. A width of zero fills nothing.
TEST_F(GdiTest, PatBltNormalisesNegativeSizes) {
  struct Case {
    SHORT x, y, w, h;
    Rect filled;
  } cases[] = {
      {40, 25, -30, -20, {10, 5, 40, 25}},
      {40, 5, -30, 20, {10, 5, 40, 25}},
      {10, 25, 30, -20, {10, 5, 40, 25}},
      {10, 5, 0, 20, {}},
  };
  for (const Case& c : cases) {
    // Whitens the whole surface again, or the black of the case before would be counted outside
    // this one's rectangle.
    PatBlt(hdc, -kOx, -kOy, 320, 120, WHITENESS);
    PatBlt(hdc, c.x, c.y, c.w, c.h, BLACKNESS);
    EXPECT_EQ(CountNot(0x000000, c.filled, true), 0) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_EQ(CountNot(0xFFFFFF, c.filled, false), 0) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
}

TEST_F(GdiTest, PatBltIsClippedToTheRegionAndTheSurface) {
  // The clip is not shifted by the context's origin, so the loop below compares it with surface
  // positions directly.
  gdi::Region clip(Rect{0, 0, 50, 50});  // window-relative
  clip.add({100, 60, 150, 80});
  HDC clipped = Make(clip, true);
  // Reaches far past the surface on every side, yet the right and bottom edges, 29000, still fit
  // in a SHORT.
  ASSERT_TRUE(PatBlt(clipped, -1000, -1000, 30000, 30000, BLACKNESS));
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(gdi::RgbOf(surface.at(x, y)), clip.contains(x, y) ? 0x000000u : kBack) << x << "," << y;
  // One rectangle around both pieces of the clip, so it also takes in the gap between them, which
  // was not painted.
  EXPECT_EQ(surface.dirty, (Rect{0, 0, 150, 80}));
}

TEST_F(GdiTest, PatBltRejectsUnknownOperationsAndContexts) {
  EXPECT_FALSE(PatBlt(hdc, 0, 0, 10, 10, 0x00550009));
  EXPECT_FALSE(PatBlt(0, 0, 0, 10, 10, BLACKNESS));
  EXPECT_FALSE(PatBlt(999, 0, 0, 10, 10, BLACKNESS));
  // A refused call must leave the surface untouched. The large rectangle covers all of it, whose
  // context coordinates start at (-8, -6).
  EXPECT_EQ(CountNot(kBack, {-100, -100, 1000, 1000}, true), 0);
}

TEST_F(GdiTest, FillRectPaintsWithTheStockBrushes) {
  struct Case {
    SHORT index;
    gdi::Pixel color;
  } cases[] = {{WHITE_BRUSH, 0xFFFFFF}, {LTGRAY_BRUSH, 0xC0C0C0}, {GRAY_BRUSH, 0x808080},
               {DKGRAY_BRUSH, 0x404040}, {BLACK_BRUSH, 0x000000}};
  // Right and bottom are exclusive, so this is 10 by 6 pixels, the same area as the PatBlt below.
  const RECT r{2, 3, 12, 9};
  for (const Case& c : cases) {
    HBRUSH brush = GetStockObject(c.index);
    ASSERT_NE(brush, 0);
    ASSERT_TRUE(FillRect(hdc, &r, brush));
    EXPECT_EQ(CountNot(c.color, {2, 3, 12, 9}, true), 0) << c.index;
  }
  // Black goes down first, so that a brush that paints nothing can be told from one that paints.
  PatBlt(hdc, 2, 3, 10, 6, BLACKNESS);
  // The null brush succeeds without painting, while a brush handle of 0 makes the call fail.
  EXPECT_TRUE(FillRect(hdc, &r, GetStockObject(NULL_BRUSH)));
  EXPECT_EQ(CountNot(0x000000, {2, 3, 12, 9}, true), 0);
  EXPECT_FALSE(FillRect(hdc, &r, 0));
  EXPECT_EQ(GetStockObject(NULL_BRUSH + 1), 0);
  EXPECT_EQ(GetStockObject(-1), 0);
}

TEST_F(GdiTest, FramesAndInversions) {
  gdi::DeviceContext& dc = *gdi::LookupContext(hdc);
  gdi::FrameSolid(dc, {10, 10, 30, 20}, 2, 0x000000);
  EXPECT_EQ(CountNot(kBack, {12, 12, 28, 18}, true), 0);
  // The frame lies wholly inside its rectangle. Two pixels thick, it leaves 20 - 4 = 16 by 10 - 4
  // = 6 pixels that are not black.
  EXPECT_EQ(CountNot(0x000000, {10, 10, 30, 20}, true), 16 * 6);
  EXPECT_EQ(CountNot(kBack, {10, 10, 30, 20}, false), 0);

  gdi::InvertRect(dc, {0, 0, 5, 5});
  // Each colour bit flips: 0x336699 becomes 0xCC9966.
  EXPECT_EQ(At(0, 0), 0xCC9966u);
  // A second inversion restores the background, which the count at the end relies on.
  gdi::InvertRect(dc, {0, 0, 5, 5});

  // The focus rectangle inverts every other border pixel; twice gives them back.
  gdi::DottedFrame(dc, {40, 10, 50, 16});
  EXPECT_EQ(At(40, 10), 0xCC9966u);
  EXPECT_EQ(At(41, 10), kBack);
  EXPECT_EQ(At(44, 12), kBack);  // inside
  gdi::DottedFrame(dc, {40, 10, 50, 16});
  // The 200 - 96 = 104 black pixels of the solid frame are all that may differ. A pixel left over
  // from either kind of inversion would raise the count.
  EXPECT_EQ(CountNot(kBack, {-100, -100, 1000, 1000}, true), 20 * 10 - 16 * 6);  // the frame
}

TEST_F(GdiTest, DeviceCapsReportTheDisplay) {
  // The first four values are those the fixture gives the context: 1920 pixels over 508
  // millimetres is 96 to the inch. An index that is not known gives 0.
  struct Case {
    SHORT index, value;
  } cases[] = {{HORZRES, 1920}, {VERTRES, 1080}, {HORZSIZE, 508}, {VERTSIZE, 286},
               {LOGPIXELSX, 96}, {LOGPIXELSY, 96}, {12, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetDeviceCaps(hdc, c.index), c.value) << c.index;
  EXPECT_EQ(GetDeviceCaps(0, HORZRES), 0);
}

}  // namespace
