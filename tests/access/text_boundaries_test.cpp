// The pieces of a line by character, word and line that a screen reader asks for.
#include "platform/access/text_boundaries.h"

#include <gtest/gtest.h>

namespace a11y {
namespace {

constexpr std::string_view kLine = "640 pixels by 480 pixels";
constexpr int kEnd = static_cast<int>(kLine.size());

struct Case {
  int offset;
  Boundary boundary;
  Piece at, before, after;
};

TEST(TextBoundaries, PiecesOfTheLine) {
  const Case cases[] = {
      {0, Boundary::Char, {0, 1}, {0, 0}, {1, 2}},
      {kEnd - 1, Boundary::Char, {kEnd - 1, kEnd}, {kEnd - 2, kEnd - 1}, {kEnd, kEnd}},
      {kEnd, Boundary::Char, {kEnd, kEnd}, {kEnd - 1, kEnd}, {kEnd, kEnd}},
      // Word starts: a word with the blanks after it.
      {0, Boundary::WordStart, {0, 4}, {0, 0}, {4, 11}},
      {3, Boundary::WordStart, {0, 4}, {0, 0}, {4, 11}},
      {6, Boundary::WordStart, {4, 11}, {0, 4}, {11, 14}},
      {kEnd - 1, Boundary::WordStart, {18, kEnd}, {14, 18}, {kEnd, kEnd}},
      // Word ends: a word with the blanks before it.
      {1, Boundary::WordEnd, {0, 3}, {0, 0}, {3, 10}},
      {3, Boundary::WordEnd, {3, 10}, {0, 3}, {10, 13}},
      {kEnd - 1, Boundary::WordEnd, {17, kEnd}, {13, 17}, {kEnd, kEnd}},
      // One line, one sentence.
      {7, Boundary::LineStart, {0, kEnd}, {0, 0}, {kEnd, kEnd}},
      {7, Boundary::SentenceEnd, {0, kEnd}, {0, 0}, {kEnd, kEnd}},
      // Offsets outside the text count as its nearest end.
      {-5, Boundary::Char, {0, 1}, {0, 0}, {1, 2}},
      {999, Boundary::WordStart, {kEnd, kEnd}, {18, kEnd}, {kEnd, kEnd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", boundary " << static_cast<int>(c.boundary));
    EXPECT_EQ(PieceAt(kLine, c.offset, c.boundary), c.at);
    EXPECT_EQ(PieceBefore(kLine, c.offset, c.boundary), c.before);
    EXPECT_EQ(PieceAfter(kLine, c.offset, c.boundary), c.after);
  }
}

TEST(TextBoundaries, WordsWithoutTheirBlanks) {
  const struct {
    std::string_view text;
    int offset;
    Piece word;
  } cases[] = {
      {kLine, 0, {0, 3}}, {kLine, 5, {4, 10}}, {kLine, 3, {3, 3}}, {kLine, kEnd, {kEnd, kEnd}},
      {"", 0, {0, 0}},    {"  a", 2, {2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at " << c.offset);
    EXPECT_EQ(WordAt(c.text, c.offset), c.word);
  }
}

TEST(TextBoundaries, AnEmptyLineHasOnlyEmptyPieces) {
  for (Boundary b : {Boundary::Char, Boundary::WordStart, Boundary::WordEnd, Boundary::LineStart}) {
    EXPECT_EQ(PieceAt("", 0, b), (Piece{0, 0}));
    EXPECT_EQ(PieceBefore("", 0, b), (Piece{0, 0}));
    EXPECT_EQ(PieceAfter("", 0, b), (Piece{0, 0}));
  }
}

}  // namespace
}  // namespace a11y
