// DrawText: text laid out in a rectangle, in lines broken at blanks.
#include "platform/gdi/drawtext.h"

#include "platform/gdi/draw.h"

namespace gdi {

namespace {

// Rounds half of `v` down, for negative values too.
int FloorHalf(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Appends the lines of text[begin, end), a piece without line ends.
void BreakParagraph(const char* text, int begin, int end, int maxWidth, bool wrap, std::vector<TextLine>& lines) {
  if (!wrap) {
    lines.push_back({begin, end - begin});
    return;
  }
  int pos = begin;
  bool first = true;
  while (first || pos < end) {
    if (!first)
      while (pos < end && text[pos] == ' ') ++pos;  // the blanks at the break
    if (!first && pos == end) break;
    first = false;
    // The line's first word, with the blanks before it, whatever its width.
    int lineEnd = pos;
    while (lineEnd < end && text[lineEnd] == ' ') ++lineEnd;
    while (lineEnd < end && text[lineEnd] != ' ') ++lineEnd;
    int width = TextWidth(text + pos, lineEnd - pos);
    // Then more words while the line stays within the rectangle.
    while (lineEnd < end) {
      int word = lineEnd;
      while (word < end && text[word] == ' ') ++word;
      if (word == end) {  // blanks that end the paragraph stay on its last line
        lineEnd = end;
        break;
      }
      int wordEnd = word;
      while (wordEnd < end && text[wordEnd] != ' ') ++wordEnd;
      int longer = width + TextWidth(text + lineEnd, wordEnd - lineEnd);
      if (longer > maxWidth) break;
      width = longer;
      lineEnd = wordEnd;
    }
    lines.push_back({pos, lineEnd - pos});
    pos = lineEnd;
  }
}

}  // namespace

int TextLength(const char* text, int count) {
  if (!text) return 0;
  int n = 0;
  while ((count < 0 || n < count) && text[n]) ++n;
  return n;
}

TextLayout LayoutText(const char* text, int length, const Rect& rect, unsigned format) {
  TextLayout layout;
  const FontMetrics& font = SystemFontMetrics();
  layout.lineHeight = font.height + font.externalLeading;
  if (!text || length <= 0) return layout;

  const bool single = (format & DT_SINGLELINE) != 0;
  const bool wrap = (format & DT_WORDBREAK) != 0 && !single;
  if (single) {
    layout.lines.push_back({0, length});
  } else {
    int begin = 0;
    while (begin < length) {
      int end = begin;
      while (end < length && !IsLineEnd(text[end])) ++end;
      BreakParagraph(text, begin, end, rect.width(), wrap, layout.lines);
      if (end < length && text[end] == '\r' && end + 1 < length && text[end + 1] == '\n') ++end;
      begin = end + 1;
    }
  }

  int y = rect.top;
  if (single && (format & DT_VCENTER)) y = rect.top + FloorHalf(rect.height() - layout.lineHeight);
  else if (single && (format & DT_BOTTOM)) y = rect.bottom - layout.lineHeight;
  for (TextLine& line : layout.lines) {
    line.width = TextWidth(text + line.start, line.count);
    if (format & DT_CENTER) line.x = rect.left + FloorHalf(rect.width() - line.width);
    else if (format & DT_RIGHT) line.x = rect.right - line.width;
    else line.x = rect.left;
    line.y = y;
    y += layout.lineHeight;
    if (line.width > layout.width) layout.width = line.width;
  }
  layout.height = static_cast<int>(layout.lines.size()) * layout.lineHeight;
  return layout;
}

}  // namespace gdi

// Draws in the context's colours and background mode, clipped to the rectangle unless
// DT_NOCLIP is given; a rectangle with its right edge left of its left edge (or its
// bottom above its top) then shows nothing. With DT_CALCRECT nothing is drawn and the
// rectangle's right and bottom are moved to enclose the text. Returns the height of
// the text.
SHORT DrawText(HDC hdc, LPCSTR text, SHORT count, RECT* rect, WORD format) {
  gdi::DeviceContext* dc = gdi::LookupContext(hdc);
  if (!dc || !text || !rect) return 0;
  const int length = gdi::TextLength(text, count);
  const gdi::Rect box{rect->left, rect->top, rect->right, rect->bottom};
  const gdi::TextLayout layout = gdi::LayoutText(text, length, box, format);
  if (format & DT_CALCRECT) {
    rect->right = static_cast<SHORT>(box.left + layout.width);
    rect->bottom = static_cast<SHORT>(box.top + layout.height);
    return static_cast<SHORT>(layout.height);
  }
  if (dc->clientArea) gdi::NoteClientText(dc->window, text, length);

  gdi::DeviceContext target = *dc;
  if (!(format & DT_NOCLIP)) target.clip.intersect(box.offset(dc->originX, dc->originY));
  if (target.clip.empty()) return static_cast<SHORT>(layout.height);
  for (const gdi::TextLine& line : layout.lines)
    gdi::DrawTextLine(target, line.x, line.y, text + line.start, line.count, dc->textColor, dc->bkColor,
                      dc->bkMode == OPAQUE);
  return static_cast<SHORT>(layout.height);
}
