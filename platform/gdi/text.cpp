// One line of text in the system font, and the public calls for single lines.
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pixels.h"

namespace gdi {

int DrawTextLine(DeviceContext& dc, int x, int y, const char* text, int count, COLORREF fg, COLORREF bg,
                 bool opaque) {
  if (!text) return 0;
  const int width = TextWidth(text, count);
  if (!dc.surface) return width;
  const int wx = x + dc.originX, wy = y + dc.originY;
  // The whole line's cells first, so a glyph that reaches into its neighbour's cell
  // is not painted over by that cell's background.
  if (opaque) FillSolid(dc, {x, y, x + width, y + SystemFontMetrics().height}, bg);
  const Pixel fgPixel = PixelFromColorRef(fg);
  Surface& surface = *dc.surface;
  // The glyphs blend into what lies below them: that is brought into memory for the
  // whole line at once rather than glyph by glyph.
  Rect line;
  for (int i = 0, pen = wx; (count < 0 || i < count) && text[i]; ++i) {
    const Glyph& g = GlyphFor(static_cast<unsigned char>(text[i]));
    line = line.unite({pen + g.left, wy + g.top, pen + g.left + g.width, wy + g.top + g.height});
    pen += g.advance;
  }
  surface.materialize(line.intersect(dc.clip.bounds()));
  int pen = wx;
  for (int i = 0; (count < 0 || i < count) && text[i]; ++i) {
    const Glyph& g = GlyphFor(static_cast<unsigned char>(text[i]));
    const Rect box{pen + g.left, wy + g.top, pen + g.left + g.width, wy + g.top + g.height};
    ForEachVisible(dc, box, [&](const Rect& p) {
      for (int py = p.top; py < p.bottom; ++py) {
        Pixel* out = surface.pixel(p.left, py);
        const uint8_t* cov = g.coverage.data() + static_cast<size_t>(py - box.top) * g.width + (p.left - box.left);
        for (int k = 0; k < p.width(); ++k) out[k] = Blend(fgPixel, out[k], cov[k]);
      }
    });
    pen += g.advance;
  }
  return width;
}

}  // namespace gdi

BOOL TextOut(HDC hdc, SHORT x, SHORT y, LPCSTR text, SHORT count) {
  gdi::DeviceContext* dc = gdi::LookupContext(hdc);
  if (!dc || !text || count < 0) return FALSE;
  gdi::DrawTextLine(*dc, x, y, text, count, dc->textColor, dc->bkColor, dc->bkMode == OPAQUE);
  return TRUE;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  if (!gdi::LookupContext(hdc) || !tm) return FALSE;
  const gdi::FontMetrics& m = gdi::SystemFontMetrics();
  *tm = TEXTMETRIC{};
  tm->tmHeight = static_cast<SHORT>(m.height);
  tm->tmAscent = static_cast<SHORT>(m.ascent);
  tm->tmDescent = static_cast<SHORT>(m.descent);
  tm->tmInternalLeading = static_cast<SHORT>(m.internalLeading);
  tm->tmExternalLeading = static_cast<SHORT>(m.externalLeading);
  tm->tmAveCharWidth = static_cast<SHORT>(m.aveCharWidth);
  tm->tmMaxCharWidth = static_cast<SHORT>(m.maxCharWidth);
  tm->tmWeight = 400;
  tm->tmFirstChar = 32;
  tm->tmLastChar = 255;
  tm->tmDefaultChar = gdi::kDefaultChar;
  tm->tmBreakChar = ' ';
  tm->tmPitchAndFamily = 0x21;  // a proportional (low bit set) sans-serif (0x20) font
  tm->tmCharSet = 0;            // Latin-1
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  return TRUE;
}
