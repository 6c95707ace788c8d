// The system font's glyphs, for the text primitives.
#ifndef TAVRINEL_GDI_FONT_H
#define TAVRINEL_GDI_FONT_H

#include <cstdint>

namespace gdi {

// One rendered character: 8-bit coverage, placed relative to the top-left corner of
// its character cell (the cell is `advance` wide and the font height tall; a glyph may
// reach outside it, as an italic-like overhang or an accent does). A view: the
// coverage lies in the remembered glyph file, mapped, or in memory of the font's own,
// both kept for the life of the process.
struct Glyph {
  int advance = 0;
  int left = 0, top = 0;  // of the bitmap, from the cell's top-left corner
  int width = 0, height = 0;
  const uint8_t* coverage = nullptr;  // width * height, row-major, 0 = none, 255 = full; null when empty
};

// The glyph of a byte of text, read as Latin-1, at the scale in force. Bytes below 32
// show the default character.
const Glyph& GlyphFor(unsigned char c);

// Whether the font at the scale in force came from the remembered file (else FreeType
// rendered it in this process).
bool SystemFontFromFile();

// For tests: the next use finds the face and the fonts anew, as a start does (the
// fonts made so far are kept, unused, as glyphs may still point into them).
void ForgetSystemFontsForTesting();

// The default character, drawn for bytes that have no character of their own.
constexpr unsigned char kDefaultChar = 127;

}  // namespace gdi

#endif
