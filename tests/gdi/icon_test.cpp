// Icons: the four kinds of pixel, clipping, the table of loaded icons; the cursor.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/objects.h"
#include "tests/gdi/gdi_fixture.h"

namespace {

TEST_F(GdiTest, IconPixelsAreTransparentBlackWhiteOrInverting) {
  // One row: AND/XOR = 1/0 transparent, 0/0 black, 0/1 white, 1/1 inverted.
  kernel::IconImage icon;
  icon.width = 4;
  icon.height = 1;
  // The masks hold one byte for each pixel, so width times height entries.
  icon.andMask = {1, 0, 0, 1};
  icon.xorMask = {0, 0, 1, 1};
  gdi::DeviceContext& dc = *gdi::LookupContext(hdc);
  gdi::DrawIconImage(dc, 3, 2, icon);
  EXPECT_EQ(At(3, 2), kBack);
  EXPECT_EQ(At(4, 2), 0x000000u);
  EXPECT_EQ(At(5, 2), 0xFFFFFFu);
  // Inverting works on what is already on the surface, so the result depends on the background.
  EXPECT_EQ(At(6, 2), kBack ^ 0xFFFFFF);
  // The rectangle starts at 4, so the transparent pixel at 3 counts as outside and must have kept
  // the background.
  EXPECT_EQ(CountNot(kBack, {4, 2, 7, 3}, false), 0);

  // Clipped by the region; masks that do not match the size draw nothing.
  HDC clipped = Make(gdi::Region(gdi::Rect{kOx + 10, kOy, kOx + 12, kOy + 10}), true);
  // Drawn from x 9, the icon has its black and white pixels at 10 and 11, the only columns the
  // clip lets through. The inverting one at 12 is cut off.
  gdi::DrawIconImage(*gdi::LookupContext(clipped), 9, 0, icon);
  EXPECT_EQ(At(10, 0), 0x000000u);
  EXPECT_EQ(At(11, 0), 0xFFFFFFu);
  EXPECT_EQ(At(12, 0), kBack);
  // Three entries for four pixels: the icon is refused as a whole, where (4, 5) would otherwise
  // turn black.
  icon.xorMask.pop_back();
  gdi::DrawIconImage(dc, 3, 5, icon);
  EXPECT_EQ(At(4, 5), kBack);
}

// The same icon gives the same handle whatever the case of its name, and for instance 1 as for 2.
// An unknown name gives 0, and so does the predefined icon asked for with instance 0.
TEST_F(GdiTest, LoadIconFindsTheApplicationIconInAnyCase) {
  HICON icon = LoadIcon(1, "Tavrinel");
  ASSERT_NE(icon, 0);
  EXPECT_EQ(LoadIcon(1, "TAVRINEL"), icon);
  EXPECT_EQ(LoadIcon(2, "tavrinel"), icon);
  EXPECT_EQ(LoadIcon(1, "NoSuchIcon"), 0);
  EXPECT_EQ(LoadIcon(0, IDI_APPLICATION), 0);
  const kernel::IconImage* image = gdi::LookupIcon(icon);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 64);
  EXPECT_EQ(image->height, 64);
  EXPECT_EQ(gdi::LookupIcon(0), nullptr);
  EXPECT_EQ(gdi::LookupIcon(icon + 1), nullptr);

  // The icon is opaque: it covers its 64 by 64 pixels and no others.
  ASSERT_TRUE(DrawIcon(hdc, 20, 10, icon));
  EXPECT_EQ(CountNot(kBack, {20, 10, 84, 74}, false), 0);
  // The background is neither black nor white, and nor is its inverse, so a transparent or
  // inverting pixel would fail here.
  for (int y = 10; y < 74; ++y)
    for (int x = 20; x < 84; ++x) ASSERT_TRUE(At(x, y) == 0 || At(x, y) == 0xFFFFFF) << x << "," << y;
  EXPECT_FALSE(DrawIcon(hdc, 0, 0, 0));
}

TEST(Cursor, OnlyTheArrowAndTheSizeCursorsAreKnown) {
  EXPECT_EQ(LoadCursor(0, IDC_ARROW), gdi::kArrowCursor);
  EXPECT_NE(gdi::kArrowCursor, 0);
  std::vector<HCURSOR> size = {LoadCursor(0, IDC_SIZEWE), LoadCursor(0, IDC_SIZENS), LoadCursor(0, IDC_SIZENWSE),
                               LoadCursor(0, IDC_SIZENESW)};
  for (size_t i = 0; i < size.size(); ++i) {
    EXPECT_NE(size[i], 0);
    EXPECT_NE(size[i], gdi::kArrowCursor);
    // Compares each pair once: the four size cursors must have four different handles.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(size[i], size[j]);
  }
  EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(32513)), 0);
  // The arrow is found with instance 0 only.
  EXPECT_EQ(LoadCursor(1, IDC_ARROW), 0);
}

}  // namespace
