// The system font's metrics, and single lines of text with their colours and modes.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/draw.h"
#include "tests/gdi/gdi_fixture.h"

namespace {

using gdi::Pixel;
using gdi::Rect;

// Compares the top and middle bytes with the low one, so 0x808080 passes and 0x808180 does not;
// bits above the 24 colour bits are ignored.
bool IsGrey(Pixel p) { return ((p >> 16) & 0xFF) == (p & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF); }

TEST_F(GdiTest, SystemFontIsSixteenPixelsHigh) {
  const gdi::FontMetrics& m = gdi::SystemFontMetrics();
  EXPECT_EQ(m.height, 16);
  EXPECT_EQ(m.ascent + m.descent, m.height);
  EXPECT_GT(m.descent, 0);
  // The average width is defined here as the advance of a lone "x".
  EXPECT_EQ(m.aveCharWidth, gdi::TextWidth("x", 1));
  EXPECT_GE(m.aveCharWidth, 6);
  EXPECT_LE(m.aveCharWidth, 10);
  EXPECT_GE(m.maxCharWidth, gdi::TextWidth("W", 1));
  EXPECT_GT(m.maxCharWidth, m.aveCharWidth);

  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(hdc, &tm));
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmAscent, m.ascent);
  EXPECT_EQ(tm.tmDescent, m.descent);
  EXPECT_EQ(tm.tmInternalLeading, m.internalLeading);
  EXPECT_EQ(tm.tmExternalLeading, m.externalLeading);
  EXPECT_EQ(tm.tmAveCharWidth, m.aveCharWidth);
  EXPECT_EQ(tm.tmMaxCharWidth, m.maxCharWidth);
  EXPECT_EQ(tm.tmWeight, 400);
  // A zero context has to be refused, even with a good structure to fill.
  EXPECT_FALSE(GetTextMetrics(0, &tm));
}

TEST_F(GdiTest, TextWidthAddsAdvancesAndStopsAtTheEnd) {
  const char* line = "640 pixels by 480 pixels";
  // The line has 24 characters, split 10 + 14, and -1 measures up to the terminating zero. Equal
  // sums mean that no advance depends on the neighbouring character.
  EXPECT_EQ(gdi::TextWidth(line, -1), gdi::TextWidth(line, 10) + gdi::TextWidth(line + 10, 14));
  // The count of 5 reaches past the zero at index 2, where measuring must stop.
  EXPECT_EQ(gdi::TextWidth("ab\0cd", 5), gdi::TextWidth("ab", 2));
  EXPECT_EQ(gdi::TextWidth("", -1), 0);
  EXPECT_GT(gdi::TextWidth("\xE9", 1), 0);  // Latin-1 e acute
  EXPECT_EQ(gdi::TextWidth("\x01", 1), gdi::TextWidth("\x7F", 1));  // the default character
}

TEST_F(GdiTest, ColoursAndModeReturnThePreviousValue) {
  // Each call returns what the one before it set, so the order matters: the first call on each
  // setting sees the context's default, black text on white, opaque.
  EXPECT_EQ(SetTextColor(hdc, 0xFFFFFF), 0x000000u);
  EXPECT_EQ(SetTextColor(hdc, 0x123456), 0xFFFFFFu);
  EXPECT_EQ(SetBkColor(hdc, 0x000000), 0xFFFFFFu);
  EXPECT_EQ(SetBkColor(hdc, 0x654321), 0x000000u);
  EXPECT_EQ(SetBkMode(hdc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(hdc, OPAQUE), TRANSPARENT);
  // An unknown mode returns 0 and leaves the stored mode alone, which the next line reads from the
  // context itself.
  EXPECT_EQ(SetBkMode(hdc, 7), 0);
  EXPECT_EQ(gdi::LookupContext(hdc)->bkMode, OPAQUE);
}

TEST_F(GdiTest, OpaqueTextFillsItsCellsAndBlendsWithoutColour) {
  // White on black over a coloured surface: the cells become black with white and grey
  // ink, and nothing outside the cells changes.
  SetTextColor(hdc, 0xFFFFFF);
  SetBkColor(hdc, 0x000000);
  const char* text = "640 pixels by 480 pixels";
  ASSERT_TRUE(TextOut(hdc, 5, 7, text, static_cast<SHORT>(std::strlen(text))));
  const Rect cells{5, 7, 5 + gdi::TextWidth(text, -1), 7 + 16};
  int white = 0, greys = 0;
  for (int y = cells.top; y < cells.bottom; ++y)
    for (int x = cells.left; x < cells.right; ++x) {
      Pixel p = At(x, y);
      // Ink blended with the surface instead of the black cell would carry its colour and fail
      // here.
      ASSERT_TRUE(IsGrey(p)) << std::hex << p;
      white += p == 0xFFFFFF;
      greys += p != 0xFFFFFF && p != 0;
    }
  EXPECT_GT(white, 0);
  EXPECT_GT(greys, 50);  // antialiased edges
  // With false the count covers the pixels outside the rectangle, with true those inside it.
  EXPECT_EQ(CountNot(kBack, cells, false), 0);
}

TEST_F(GdiTest, TransparentTextKeepsTheBackground) {
  // The context's origin lies at (kOx, kOy) on the surface, so the negative offsets make the fill
  // start at the surface's own corner.
  PatBlt(hdc, -kOx, -kOy, 320, 120, WHITENESS);
  SetBkMode(hdc, TRANSPARENT);
  // A pure red or blue background would show up as a pixel that is not grey.
  SetBkColor(hdc, 0x0000FF);  // not used
  ASSERT_TRUE(TextOut(hdc, 5, 7, "Hello", 5));
  int ink = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 320; ++x) {
      // Reads the whole surface in its own coordinates, so a stray mark far from the text is found
      // too.
      Pixel p = gdi::RgbOf(surface.at(x, y));
      ASSERT_TRUE(IsGrey(p)) << std::hex << p;
      ink += p != 0xFFFFFF;
    }
  EXPECT_GT(ink, 30);
  EXPECT_FALSE(TextOut(0, 0, 0, "x", 1));
}

TEST_F(GdiTest, TextIsClippedToTheRegion) {
  // The region is given in surface coordinates, while the text and the counts below use the
  // context's. Both describe the same 12 by 8 corner.
  HDC clipped = Make(gdi::Region(Rect{kOx, kOy, kOx + 12, kOy + 8}), false);
  SetTextColor(clipped, 0x000000);
  SetBkColor(clipped, 0xFFFFFF);
  // The cells are 16 rows high, so the clip must cut them off at row 8.
  TextOut(clipped, 0, 0, "MMMMMM", 6);
  EXPECT_EQ(CountNot(kBack, {0, 0, 12, 8}, false), 0);
  EXPECT_EQ(CountNot(kBack, {0, 0, 12, 8}, true), 12 * 8);  // background and ink everywhere inside
}

}  // namespace
