// The system font: DejaVu Sans, found through fontconfig (font_face.h) and rendered by
// FreeType.
//
// The pixel size is the one at which the character height, ascent plus descent each
// rounded to the nearest pixel from the font's own ascender and descender, is exactly
// 16 pixels at 96 dots per inch (14 pixels per em for DejaVu Sans), and in proportion
// at other scales (24 at 144, 32 at 192). Glyphs are hinted with FreeType's
// light auto-hinting and rendered as 8-bit coverage. The FreeType library is set up
// without reading FREETYPE_PROPERTIES from the environment, so the same FreeType and
// the same font give the same pixels on every machine and every backend.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_MODULE_H

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_face.h"
#include "platform/gdi/scale.h"

namespace gdi {

namespace {

constexpr int kCharHeightAt96 = 16;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "tavrinel: system font: %s\n", what);
  std::abort();
}

void* FtAlloc(FT_Memory, long size) { return std::malloc(static_cast<size_t>(size)); }
void FtFree(FT_Memory, void* block) { std::free(block); }
void* FtRealloc(FT_Memory, long, long newSize, void* block) {
  return std::realloc(block, static_cast<size_t>(newSize));
}

// Rounds value * num / den to the nearest integer, halves away from zero (den > 0).
long RoundScaled(long value, long num, long den) {
  long p = value * num;
  return p >= 0 ? (2 * p + den) / (2 * den) : -((-2 * p + den) / (2 * den));
}

// The FreeType library, one for every scale.
FT_Library freeType = nullptr;

FT_Library Library() {
  if (freeType) return freeType;
  static FT_MemoryRec_ memory{nullptr, FtAlloc, FtFree, FtRealloc};
  if (FT_New_Library(&memory, &freeType)) Fail("FreeType could not be initialised");
  FT_Add_Default_Modules(freeType);
  return freeType;
}

// The face's file, found at the first scale and opened again for each other one.
FontFace systemFace;
bool systemFaceFound = false;

// The face to draw with (font_face.h): remembered from an earlier start while what it
// depends on is unchanged, else as the desktop's fontconfig finds it.
FT_Face OpenFace(FT_Library library) {
  FT_Face opened = nullptr;
  if (!systemFaceFound) {
    FaceSource source = FindSystemFace(systemFace);
    if (source == FaceSource::Remembered &&
        FT_New_Face(library, systemFace.path.c_str(), systemFace.index, &opened) != 0) {
      opened = nullptr;
      source = FindSystemFace(systemFace, true);
    }
    if (source == FaceSource::Missing)
      Fail("DejaVu Sans not found (the Debian package fonts-dejavu-core provides it)");
    systemFaceFound = true;
  }
  if (!opened && FT_New_Face(library, systemFace.path.c_str(), systemFace.index, &opened))
    Fail(("cannot open " + systemFace.path).c_str());
  if (!FT_IS_SCALABLE(opened)) Fail(("not a scalable font: " + systemFace.path).c_str());
  return opened;
}

class SystemFont {
 public:
  // The font at the scale in force (gdi/scale.h).
  SystemFont() : dpi_(Dpi()) {
    face_ = OpenFace(Library());
    ChooseSize();
    // Advances only: a glyph is rendered when it is first drawn.
    int widest = 0;
    for (int c = 32; c <= 126; ++c) widest = std::max(widest, Advance(static_cast<unsigned char>(c)));
    metrics_.aveCharWidth = Glyph('x').advance;  // the average character width is the width of 'x'
    metrics_.maxCharWidth = widest;
  }

  const FontMetrics& metrics() const { return metrics_; }
  int dpi() const { return dpi_; }
  SystemFont* next = nullptr;  // the font made before it (Font's list)

  const gdi::Glyph& Glyph(unsigned char c) {
    if (c < 32) c = kDefaultChar;
    std::unique_ptr<gdi::Glyph>& slot = glyphs_[c];
    if (!slot) slot = Render(c);
    return *slot;
  }

 private:
  // The size, in 1/64 pixel per em, whose rounded ascent and descent add up to the
  // character height; whole pixel sizes first, as hinting suits them best.
  void ChooseSize() {
    const long upem = face_->units_per_EM, asc = face_->ascender, desc = -face_->descender;
    const long charHeight = Scaled(kCharHeightAt96);
    auto heightAt = [&](long size64) {
      return RoundScaled(asc, size64, upem * 64) + RoundScaled(desc, size64, upem * 64);
    };
    // A font's em is never more than two and a half times its height, nor less than a quarter.
    const long largest = 64 * (charHeight * 5 / 2), smallest = 64 * std::max(1L, charHeight / 4);
    long chosen = 0;
    for (long size64 = largest; size64 >= smallest && !chosen; size64 -= 64)
      if (heightAt(size64) == charHeight) chosen = size64;
    for (long size64 = largest; size64 >= smallest && !chosen; --size64)
      if (heightAt(size64) == charHeight) chosen = size64;
    if (!chosen || FT_Set_Char_Size(face_, 0, chosen, 72, 72)) Fail("no size gives the character height");
    metrics_.ascent = static_cast<int>(RoundScaled(asc, chosen, upem * 64));
    metrics_.descent = static_cast<int>(RoundScaled(desc, chosen, upem * 64));
    metrics_.height = metrics_.ascent + metrics_.descent;
    metrics_.internalLeading = metrics_.height - static_cast<int>((chosen + 32) / 64);
    if (metrics_.internalLeading < 0) metrics_.internalLeading = 0;
    // The font's line gap beyond its ascent and descent (none for DejaVu Sans).
    long gap = face_->height - asc - desc;
    metrics_.externalLeading = gap > 0 ? static_cast<int>(RoundScaled(gap, chosen, upem * 64)) : 0;
  }

  static constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

  // The advance of a character as Render gives it, without loading its outline: light
  // hinting moves points only vertically, so the advance is the font's own, rounded.
  int Advance(unsigned char c) {
    if (glyphs_[c]) return glyphs_[c]->advance;
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face_, FT_Get_Char_Index(face_, c), FT_LOAD_NO_HINTING, &advance)) return 0;
    return static_cast<int>((advance + 0x8000) >> 16);
  }

  std::unique_ptr<gdi::Glyph> Render(unsigned char c) {
    auto g = std::make_unique<gdi::Glyph>();
    // Bytes are Latin-1, whose codes are the first 256 of Unicode; a code without a
    // character in the font gets the font's own missing-character glyph (index 0).
    FT_UInt index = FT_Get_Char_Index(face_, c);
    if (FT_Load_Glyph(face_, index, kLoadFlags) || FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_LIGHT)) return g;
    FT_GlyphSlot slot = face_->glyph;
    g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return g;
    g->left = slot->bitmap_left;
    g->top = metrics_.ascent - slot->bitmap_top;
    g->width = static_cast<int>(bm.width);
    g->height = static_cast<int>(bm.rows);
    g->coverage.resize(static_cast<size_t>(g->width) * g->height);
    const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    for (int y = 0; y < g->height; ++y) {
      const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      uint8_t* dst = g->coverage.data() + static_cast<size_t>(y) * g->width;
      for (int x = 0; x < g->width; ++x) dst[x] = static_cast<uint8_t>((src[x] * 255 + levels / 2) / levels);
    }
    return g;
  }

  int dpi_;
  FT_Face face_ = nullptr;
  FontMetrics metrics_;
  std::array<std::unique_ptr<gdi::Glyph>, 256> glyphs_;
};

// One for each scale in use (on Wayland the scale follows the output the windows are
// on), made on first use (on the window system's one thread) and kept for the life of
// the process: never destroyed, as FreeType's own memory is never given back. A move
// back to a scale used before finds its glyphs rendered. They form a list from a plain
// pointer, which nothing destroys at exit, so every font stays reachable to the end (a
// container of them would be destroyed at exit and leave them unreachable).
SystemFont* newestFont = nullptr;  // a few: one for each output's scale at most
SystemFont* lastFont = nullptr;

SystemFont& Font() {
  if (lastFont && lastFont->dpi() == Dpi()) return *lastFont;
  for (SystemFont* f = newestFont; f; f = f->next)
    if (f->dpi() == Dpi()) return *(lastFont = f);
  SystemFont* made = new SystemFont;
  made->next = newestFont;
  newestFont = made;
  return *(lastFont = made);
}

}  // namespace

const FontMetrics& SystemFontMetrics() { return Font().metrics(); }

const Glyph& GlyphFor(unsigned char c) { return Font().Glyph(c); }

int TextWidth(const char* text, int count) {
  if (!text) return 0;
  SystemFont& font = Font();
  int width = 0;
  for (int i = 0; (count < 0 || i < count) && text[i]; ++i)
    width += font.Glyph(static_cast<unsigned char>(text[i])).advance;
  return width;
}

}  // namespace gdi
