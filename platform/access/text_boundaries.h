// Pieces of a line of text by character, word, sentence and line, as a screen reader
// asks for them: offsets in characters, each piece [start, end).
#ifndef TAVRINEL_ACCESS_TEXT_BOUNDARIES_H
#define TAVRINEL_ACCESS_TEXT_BOUNDARIES_H

#include <string_view>

namespace a11y {

// The kinds of piece, numbered as the accessibility protocol numbers them.
enum class Boundary { Char = 0, WordStart = 1, WordEnd = 2, SentenceStart = 3, SentenceEnd = 4, LineStart = 5, LineEnd = 6 };

struct Piece {
  int start = 0, end = 0;
  bool operator==(const Piece&) const = default;
};

// The piece that holds `offset`, the one before it and the one after it. A word runs
// from one word's start to the next word's (WordStart: with the blanks after it) or
// from one word's end to the next's (WordEnd: with the blanks before it); the text is
// one line and one sentence. Offsets outside the text are taken as its nearest end;
// where there is no such piece the answer is empty, at the text's start or end.
Piece PieceAt(std::string_view text, int offset, Boundary boundary);
Piece PieceBefore(std::string_view text, int offset, Boundary boundary);
Piece PieceAfter(std::string_view text, int offset, Boundary boundary);

// The word that holds `offset`, blanks left out (empty between words).
Piece WordAt(std::string_view text, int offset);

}  // namespace a11y

#endif
