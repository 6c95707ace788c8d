// The window system's scale: the system font at each density (each made when first used
// and kept), and the icon drawn larger without new shades.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/scale.h"

namespace {

struct Density {
  int dpi;
  int height;  // the system font's character height
};
void PrintTo(const Density& d, std::ostream* os) { *os << d.dpi << " dpi"; }

class FontAtDensity : public ::testing::TestWithParam<Density> {};

TEST_P(FontAtDensity, HeightInProportionWidthsAlike) {
  gdi::SetDpi(GetParam().dpi);
  const gdi::FontMetrics& m = gdi::SystemFontMetrics();
  EXPECT_EQ(m.height, GetParam().height);
  EXPECT_EQ(m.ascent + m.descent, m.height);
  // Widths grow alike: the average character width is 8 at 96 dots per inch, a line
  // 97; each advance is rounded to whole pixels, so a few per cent either way.
  EXPECT_NEAR(m.aveCharWidth, 8 * GetParam().dpi / 96, 1);
  const int line = 97 * GetParam().dpi / 96;
  EXPECT_NEAR(gdi::TextWidth("Tavrinel Units", -1), line, line / 25);
}

INSTANTIATE_TEST_SUITE_P(Scale, FontAtDensity,
                         ::testing::Values(Density{96, 16}, Density{120, 20}, Density{144, 24}, Density{192, 32},
                                           Density{288, 48}),
                         [](const ::testing::TestParamInfo<Density>& i) { return std::to_string(i.param.dpi); });

TEST(Scale, LengthsToTheNearestPixelLinesInWholePixels) {
  struct Case {
    int dpi, four, one, line;
  } cases[] = {{96, 4, 1, 1}, {120, 5, 1, 1}, {144, 6, 2, 1}, {191, 8, 2, 1}, {192, 8, 2, 2}, {288, 12, 3, 3}};
  for (const Case& c : cases) {
    gdi::SetDpi(c.dpi);
    EXPECT_EQ(gdi::Scaled(4), c.four) << c.dpi;
    EXPECT_EQ(gdi::Scaled(1), c.one) << c.dpi;
    EXPECT_EQ(gdi::LineWidth(), c.line) << c.dpi;
  }
  gdi::SetDpi(5000);  // no such desktop
  EXPECT_EQ(gdi::Dpi(), 96);
}

TEST(Scale, IconsGrowByRepeatingTheirPixels) {
  // A 4 by 2 icon: its left half black, right half white, one transparent pixel.
  kernel::IconImage icon;
  icon.width = 4;
  icon.height = 2;
  icon.andMask = {0, 0, 0, 0, 0, 0, 0, 1};
  icon.xorMask = {0, 0, 1, 1, 0, 0, 1, 0};
  gdi::SetDpi(192);
  kernel::IconImage big = gdi::ScaleIcon(icon);
  ASSERT_EQ(big.width, 8);
  ASSERT_EQ(big.height, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      size_t to = static_cast<size_t>(y) * 8 + x, from = static_cast<size_t>(y / 2) * 4 + x / 2;
      EXPECT_EQ(big.xorMask[to], icon.xorMask[from]) << x << "," << y;
      EXPECT_EQ(big.andMask[to], icon.andMask[from]) << x << "," << y;
    }
  // One and a half times: every pixel still there, once or twice over.
  gdi::SetDpi(144);
  kernel::IconImage mid = gdi::ScaleIcon(icon);
  ASSERT_EQ(mid.width, 6);
  ASSERT_EQ(mid.height, 3);
  EXPECT_EQ(mid.xorMask, (std::vector<uint8_t>{0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(mid.andMask, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1}));
  gdi::SetDpi(96);
  EXPECT_EQ(gdi::ScaleIcon(icon).xorMask, icon.xorMask);
}

}  // namespace
