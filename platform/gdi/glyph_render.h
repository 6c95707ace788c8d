// The system font rendered by FreeType: DejaVu Sans at one density, its metrics and all
// 256 Latin-1 glyphs at once. FreeType is loaded (dlopen) only for this, that is only
// when no remembered file holds the glyphs (glyph_file.h), and unloaded again after.
//
// The pixel size is the one at which the character height, ascent plus descent each
// rounded to the nearest pixel from the font's own ascender and descender, is exactly
// 16 pixels at 96 dots per inch (14 pixels per em for DejaVu Sans), and in proportion
// at other densities (24 at 144, 32 at 192). Glyphs are hinted with FreeType's light
// auto-hinting and rendered as 8-bit coverage. The FreeType library is set up without
// reading FREETYPE_PROPERTIES from the environment, so the same FreeType and the same
// font give the same pixels on every machine and every backend.
#ifndef TAVRINEL_GDI_GLYPH_RENDER_H
#define TAVRINEL_GDI_GLYPH_RENDER_H

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gdi/font_face.h"
#include "platform/gdi/glyph_file.h"

namespace gdi {

// A rendered font and the memory its glyphs' coverage points into; neither copied nor
// moved, so the glyphs' pointers stay good.
struct RenderedFont {
  RenderedFont() = default;
  RenderedFont(const RenderedFont&) = delete;
  RenderedFont& operator=(const RenderedFont&) = delete;

  GlyphOrigin origin;  // what the pixels depend on, for the file
  GlyphSet set;
  std::array<std::vector<uint8_t>, 256> coverage;
};

// Renders the face at `dpi` into `out`; false when FreeType cannot open the face's
// file. Ends the program with one line (FailSystemFont) where FreeType is missing or
// the face is no scalable font.
bool RenderSystemFont(const FontFace& face, int dpi, RenderedFont& out);

// FreeType's load flags and render mode that RenderSystemFont renders with, which a
// remembered file must hold.
uint32_t GlyphLoadFlags();
uint32_t GlyphRenderMode();

// Writes "tavrinel: system font: <what>" and aborts.
[[noreturn]] void FailSystemFont(const char* what);

}  // namespace gdi

#endif
