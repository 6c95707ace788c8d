// The layout of DrawText: which characters go on which line, and where.
#ifndef TAVRINEL_GDI_DRAWTEXT_H
#define TAVRINEL_GDI_DRAWTEXT_H

#include <vector>

#include "platform/gdi/geometry.h"

namespace gdi {

struct TextLine {
  int start = 0, count = 0;  // the characters of the text on this line
  int x = 0, y = 0;          // top-left corner of the line's first character cell
  int width = 0;
};

struct TextLayout {
  std::vector<TextLine> lines;
  int lineHeight = 0;  // character height plus external leading
  int width = 0;       // of the widest line
  int height = 0;      // lines * lineHeight
};

// The number of characters that DrawText considers: up to the first zero byte, and
// at most `count` unless count is negative.
int TextLength(const char* text, int count);

// Lays out the first `length` characters of `text` in `rect` for the DT_ flags in
// `format` (DT_LEFT, DT_CENTER, DT_RIGHT, DT_WORDBREAK, DT_SINGLELINE, DT_VCENTER and
// DT_BOTTOM; the others do not change the layout).
//
// - Without DT_SINGLELINE, a line feed, a carriage return or the two together end a
//   line; with it, the text is one line and those characters are drawn as they are.
// - With DT_WORDBREAK (and not DT_SINGLELINE), a line that would be wider than the
//   rectangle is broken at blanks: the blanks at a break belong to neither line, each
//   line holds at least one word, and a word wider than the rectangle stands alone.
// - Lines follow each other from the rectangle's top. Only a single line is moved
//   down by DT_VCENTER (centred between top and bottom) or DT_BOTTOM.
// - Horizontally a line starts at the left edge, ends at the right edge (DT_RIGHT) or
//   is centred on the rectangle's midpoint (DT_CENTER), half a pixel to the left when
//   the difference in width is odd.
// - A rectangle whose right edge lies left of its left edge (or bottom above top) is
//   taken as given: it is narrower than any word, so with DT_WORDBREAK every word gets
//   a line of its own, centred on the midpoint.
TextLayout LayoutText(const char* text, int length, const Rect& rect, unsigned format);

}  // namespace gdi

#endif
