// One line of text in the system font, and the public calls for single lines.
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pixels.h"

namespace gdi {

namespace {

// Blend(fg, bg, a) for every coverage a, for one pair of colours: a glyph's pixels
// mostly lie on the line's background, and a lookup is far cheaper than three
// channels of arithmetic each. The few pairs in use (the client's scheme, the
// caption's, the menus') are kept.
struct BlendTable {
  Pixel fg = 0, bg = 0;
  bool made = false;
  Pixel over[256];
};

BlendTable blendTables[4];
unsigned nextBlendTable = 0;  // the one to make over next

const BlendTable& BlendTableFor(Pixel fg, Pixel bg) {
  for (const BlendTable& t : blendTables)
    if (t.made && t.fg == fg && SameColor(t.bg, bg)) return t;
  BlendTable& t = blendTables[nextBlendTable++ % 4];
  t.fg = fg;
  t.bg = bg;
  t.made = true;
  for (unsigned a = 0; a < 256; ++a) t.over[a] = Blend(fg, bg, a);
  return t;
}

// One row of a glyph's coverage over the pixels at `out`. Coverage 0 leaves a pixel
// as it is; a pixel of the table's background takes the table's value; any other
// (where glyphs overlap, or a transparent line over a picture) is blended.
void BlendRow(Pixel* out, const uint8_t* cov, int n, const BlendTable& t) {
  for (int k = 0; k < n; ++k) {
    const unsigned a = cov[k];
    if (a == 0) continue;
    out[k] = SameColor(out[k], t.bg) ? t.over[a] : Blend(t.fg, out[k], a);
  }
}

}  // namespace

int DrawTextLine(DeviceContext& dc, int x, int y, const char* text, int count, COLORREF fg, COLORREF bg,
                 bool opaque) {
  if (!text) return 0;
  const int width = TextWidth(text, count);
  if (!dc.surface) return width;
  const int wx = x + dc.originX, wy = y + dc.originY;
  // The whole line's cells first, so a glyph that reaches into its neighbour's cell
  // is not painted over by that cell's background.
  if (opaque) FillSolid(dc, {x, y, x + width, y + SystemFontMetrics().height}, bg);
  Surface& surface = *dc.surface;
  // The glyphs blend into what lies below them: that is brought into memory for the
  // whole line at once rather than glyph by glyph.
  Rect line;
  for (int i = 0, pen = wx; (count < 0 || i < count) && text[i]; ++i) {
    const Glyph& g = GlyphFor(static_cast<unsigned char>(text[i]));
    line = line.unite({pen + g.left, wy + g.top, pen + g.left + g.width, wy + g.top + g.height});
    pen += g.advance;
  }
  const Rect visible = line.intersect(dc.clip.bounds());
  if (visible.empty()) return width;
  surface.materialize(visible);
  // Transparent text lies mostly on whatever was there: the colour of the line's first
  // visible pixel stands in for the background.
  const BlendTable& table =
      BlendTableFor(PixelFromColorRef(fg), opaque ? PixelFromColorRef(bg) : surface.at(visible.left, visible.top));
  int pen = wx;
  for (int i = 0; (count < 0 || i < count) && text[i]; ++i) {
    const Glyph& g = GlyphFor(static_cast<unsigned char>(text[i]));
    const Rect box{pen + g.left, wy + g.top, pen + g.left + g.width, wy + g.top + g.height};
    // Every piece lies in `visible`, already in memory.
    ForEachVisibleArea(dc, box, [&](const Rect& p) {
      for (int py = p.top; py < p.bottom; ++py)
        BlendRow(surface.pixel(p.left, py),
                 g.coverage + static_cast<size_t>(py - box.top) * g.width + (p.left - box.left), p.width(),
                 table);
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
