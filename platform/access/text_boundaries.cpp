/*
 * Finds the character, word or whole text around a byte offset, as half-open ranges. PieceAt
 * clamps the offset and scans outwards to the nearest boundaries; PieceBefore and PieceAfter call
 * it again just outside the piece it returned. WordAt scans on its own and leaves blanks out.
 */
#include "platform/access/text_boundaries.h"

#include <algorithm>

namespace a11y {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool WordStartsAt(std::string_view t, int i) { return !Blank(t[i]) && (i == 0 || Blank(t[i - 1])); }
bool WordEndsAt(std::string_view t, int i) { return i > 0 && !Blank(t[i - 1]) && (i == static_cast<int>(t.size()) || Blank(t[i])); }

}  // namespace

Piece PieceAt(std::string_view text, int offset, Boundary boundary) {
  const int n = static_cast<int>(text.size());
  int o = std::clamp(offset, 0, n);
  switch (boundary) {
    case Boundary::Char:
      return o < n ? Piece{o, o + 1} : Piece{n, n};
    case Boundary::WordStart: {
      int start = o, end = o + 1;
      while (start > 0 && !WordStartsAt(text, start)) --start;
      while (end < n && !WordStartsAt(text, end)) ++end;
      return o < n ? Piece{start, std::min(end, n)} : Piece{n, n};
    }
    case Boundary::WordEnd: {
      // Blanks lead the word here: in "ab cd", offset 2 gives {2, 5}, where WordStart gives {0,
      // 3}.
      int start = o, end = o + 1;
      while (start > 0 && !WordEndsAt(text, start)) --start;
      while (end < n && !WordEndsAt(text, end)) ++end;
      return o < n ? Piece{start, std::min(end, n)} : Piece{n, n};
    }
    default:  // one sentence, one line
      return Piece{0, n};
  }
}

Piece PieceBefore(std::string_view text, int offset, Boundary boundary) {
  Piece at = PieceAt(text, offset, boundary);
  if (at.start == 0) return Piece{0, 0};
  // Neighbouring pieces touch, so the byte before this start lies in the previous one.
  return PieceAt(text, at.start - 1, boundary);
}

Piece PieceAfter(std::string_view text, int offset, Boundary boundary) {
  const int n = static_cast<int>(text.size());
  Piece at = PieceAt(text, offset, boundary);
  if (at.end >= n) return Piece{n, n};
  return PieceAt(text, at.end, boundary);
}

Piece WordAt(std::string_view text, int offset) {
  const int n = static_cast<int>(text.size());
  int o = std::clamp(offset, 0, n);
  // On a blank the result is empty but keeps its place: in "ab cd", 2 gives {2, 2}.
  if (o == n || Blank(text[o])) return Piece{o, o};
  int start = o, end = o;
  while (start > 0 && !Blank(text[start - 1])) --start;
  while (end < n && !Blank(text[end])) ++end;
  return Piece{start, end};
}

}  // namespace a11y
