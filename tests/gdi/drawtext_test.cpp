// DrawText: line breaking and placement (through the layout), clipping, counting and
// the record of a client area's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/drawtext.h"
#include "tests/gdi/gdi_fixture.h"

namespace {

using gdi::Rect;

// Exactly 24 characters with four blanks. Several tests pass the count 24 as a literal, so a
// change to this text must change those counts and the expected breaks too.
const char kLine[] = "640 pixels by 480 pixels";
constexpr unsigned kPaint = DT_CENTER | DT_WORDBREAK;

// Measures with the system font, so expected positions and break widths follow the font's real
// widths instead of fixed numbers.
int W(const std::string& s) { return gdi::TextWidth(s.c_str(), static_cast<int>(s.size())); }

// Each layout line is an offset and a length into the source, so `text` must be the same string
// that was laid out.
std::vector<std::string> Lines(const gdi::TextLayout& layout, const char* text) {
  std::vector<std::string> out;
  for (const gdi::TextLine& l : layout.lines) out.emplace_back(text + l.start, l.count);
  return out;
}

// Rounds down for negative values too, where plain division rounds toward zero: -41 gives -21, not
// -20. The difference shows when a line is wider than its rectangle.
int FloorHalf(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

TEST(DrawTextLayout, CentresOneLineFromTheTop) {
  const Rect r{8, 16, 632, 464};
  gdi::TextLayout layout = gdi::LayoutText(kLine, 24, r, kPaint);
  ASSERT_EQ(layout.lines.size(), 1u);
  const gdi::TextLine& line = layout.lines[0];
  EXPECT_EQ(line.start, 0);
  EXPECT_EQ(line.count, 24);
  EXPECT_EQ(line.width, W(kLine));
  EXPECT_EQ(line.x, 8 + (624 - line.width) / 2);
  EXPECT_EQ(line.y, 16);
  EXPECT_EQ(layout.lineHeight, gdi::SystemFontMetrics().height + gdi::SystemFontMetrics().externalLeading);
  EXPECT_EQ(layout.height, layout.lineHeight);
}

// A line takes as many words as fit, and an exact fit still counts. One pixel less moves the last
// word down, and the blank at the break belongs to neither line. A word wider than the rectangle
// gets a line to itself and is not split.
TEST(DrawTextLayout, BreaksAtBlanksWhenTooWide) {
  const int full = W("640 pixels by 480");
  struct Case {
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {W(kLine), {kLine}},
      {W(kLine) - 1, {"640 pixels by 480", "pixels"}},
      {full, {"640 pixels by 480", "pixels"}},
      {full - 1, {"640 pixels by", "480 pixels"}},
      {W("pixels"), {"640", "pixels", "by", "480", "pixels"}},
      {W("640 by"), {"640", "pixels", "by 480", "pixels"}},
      {1, {"640", "pixels", "by", "480", "pixels"}},   // words wider than the rectangle
      {0, {"640", "pixels", "by", "480", "pixels"}},
      {-6, {"640", "pixels", "by", "480", "pixels"}},  // right edge left of the left edge
  };
  for (const Case& c : cases) {
    const Rect r{100, 20, 100 + c.width, 400};
    gdi::TextLayout layout = gdi::LayoutText(kLine, 24, r, kPaint);
    EXPECT_EQ(Lines(layout, kLine), c.lines) << "width " << c.width;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
      const gdi::TextLine& l = layout.lines[i];
      EXPECT_EQ(l.y, 20 + static_cast<int>(i) * layout.lineHeight);
      // An overlong line sticks out on both sides: with width 1 and a line of 41 pixels, x is 100
      // - 20 = 80.
      EXPECT_EQ(l.x, 100 + FloorHalf(c.width - l.width)) << "centred on the midpoint";
    }
    EXPECT_EQ(layout.height, static_cast<int>(c.lines.size()) * layout.lineHeight);
  }
}

TEST(DrawTextLayout, LineEndsAlignmentAndVerticalCentring) {
  const Rect r{0, 10, 200, 110};
  // 13 characters: CR LF counts as one line end, and two LFs in a row leave an empty line between
  // them.
  const char text[] = "ab  cd\r\nxy\n\nz";
  EXPECT_EQ(Lines(gdi::LayoutText(text, 13, r, DT_LEFT), text),
            (std::vector<std::string>{"ab  cd", "xy", "", "z"}));
  // With DT_SINGLELINE the CR and LF no longer break, so all 13 characters stay in one line.
  gdi::TextLayout single = gdi::LayoutText(text, 13, r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  ASSERT_EQ(single.lines.size(), 1u);
  EXPECT_EQ(single.lines[0].count, 13);
  EXPECT_EQ(single.lines[0].y, 10 + (100 - single.lineHeight) / 2);
  EXPECT_EQ(single.lines[0].x, 200 - single.lines[0].width);
  // Blanks that lead a paragraph are kept, those at a break dropped.
  EXPECT_EQ(Lines(gdi::LayoutText("  ab cd", 7, {0, 0, W("  ab"), 100}, DT_WORDBREAK), "  ab cd"),
            (std::vector<std::string>{"  ab", "cd"}));
  // Empty text gives no lines at all, not one empty line.
  EXPECT_TRUE(gdi::LayoutText("", 0, r, kPaint).lines.empty());
}

TEST_F(GdiTest, DrawTextIsClippedToItsRectangleUnlessNoClip) {
  PatBlt(hdc, -kOx, -kOy, 320, 120, WHITENESS);
  RECT r{20, 10, 60, 40};  // narrower than the line
  // A count of -1 means the text runs to its terminating zero. The result is the text's height,
  // one line of 16 pixels.
  EXPECT_EQ(DrawText(hdc, kLine, -1, &r, DT_CENTER), 16);
  EXPECT_GT(CountNot(0xFFFFFF, {20, 10, 60, 40}, true), 20);
  EXPECT_EQ(CountNot(0xFFFFFF, {20, 10, 60, 40}, false), 0);

  PatBlt(hdc, -kOx, -kOy, 320, 120, WHITENESS);
  DrawText(hdc, kLine, -1, &r, DT_CENTER | DT_NOCLIP);
  EXPECT_GT(CountNot(0xFFFFFF, {20, 10, 60, 40}, false), 20);
}

TEST_F(GdiTest, DrawTextDrawsAndRecordsExactlyTheCountedCharacters) {
  struct Case {
    const char* text;
    SHORT count;
    std::string drawn;
  } cases[] = {
      {kLine, 24, kLine}, {kLine, -1, kLine}, {kLine, 3, "640"}, {"ab\0cd", 5, "ab"}, {kLine, 0, ""},
  };
  // A zero byte ends the text even when the count goes past it, and a count of 0 records an empty
  // string. The check after the loop relies on that case being last.
  for (const Case& c : cases) {
    PatBlt(hdc, -kOx, -kOy, 320, 120, WHITENESS);
    RECT r{0, 0, 300, 100};
    DrawText(hdc, c.text, c.count, &r, kPaint);
    EXPECT_EQ(gdi::LastClientText(7), c.drawn);
    // The ink lies within the cells of the counted characters.
    const int x = (300 - W(c.drawn)) / 2;
    const Rect cells{x, 0, x + W(c.drawn), 16};
    EXPECT_EQ(CountNot(0xFFFFFF, cells, false), 0) << c.drawn;
    EXPECT_EQ(CountNot(0xFFFFFF, cells, true) > 0, !c.drawn.empty()) << c.drawn;
  }
  // Only client-area contexts record their text.
  HDC frame = Make(gdi::Region(surface.area), false, 9);
  RECT r{0, 0, 300, 100};
  DrawText(frame, "Caption", -1, &r, DT_LEFT);
  EXPECT_EQ(gdi::LastClientText(9), "");
  EXPECT_EQ(gdi::LastClientText(7), "");
}

TEST_F(GdiTest, DrawTextInAnInvertedRectangleDrawsNothing) {
  // A client area 10 pixels wide: the rectangle runs from the average character width
  // to 10 minus it.
  const int ave = gdi::SystemFontMetrics().aveCharWidth;
  // The rectangle is inverted only if the average width is above 5; a width of 7 would give left 7
  // and right 3.
  RECT r{static_cast<SHORT>(ave), 16, static_cast<SHORT>(10 - ave), 100};
  PatBlt(hdc, -kOx, -kOy, 320, 120, WHITENESS);
  // Each of the five words takes its own line, and the full height is returned although clipping
  // leaves no ink.
  EXPECT_EQ(DrawText(hdc, kLine, 24, &r, kPaint), 5 * 16);
  EXPECT_EQ(CountNot(0xFFFFFF, {-100, -100, 1000, 1000}, true), 0);
  // The record holds the text as passed, including the blanks dropped at the breaks.
  EXPECT_EQ(gdi::LastClientText(7), kLine);
}

TEST_F(GdiTest, CalcRectMeasuresWithoutDrawing) {
  // The 3 spare pixels are too few for another word but let the test see the right edge pulled in
  // to the widest line. The bottom grows from 30 to 52.
  RECT r{10, 20, static_cast<SHORT>(10 + W("640 pixels by") + 3), 30};
  EXPECT_EQ(DrawText(hdc, kLine, -1, &r, kPaint | DT_CALCRECT), 2 * 16);
  EXPECT_EQ(r.right, 10 + W("640 pixels by"));
  EXPECT_EQ(r.bottom, 20 + 2 * 16);
  EXPECT_EQ(CountNot(kBack, {-100, -100, 1000, 1000}, true), 0);
}

}  // namespace
