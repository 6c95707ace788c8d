#include "platform/gdi/glyph_render.h"

// FreeType's headers for its types and constants alone: the program is not linked to it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_MODULE_H

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/library_call.h"

namespace gdi {

namespace {

constexpr int kCharHeightAt96 = 16;
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
constexpr FT_Render_Mode kRenderMode = FT_RENDER_MODE_LIGHT;

// The calls made of FreeType, loaded only when glyphs must be rendered: a start that
// takes them from the remembered file maps neither it nor the libraries under it.
struct FreeTypeLibrary {
  decltype(&::FT_New_Library) FT_New_Library = nullptr;
  decltype(&::FT_Add_Default_Modules) FT_Add_Default_Modules = nullptr;
  decltype(&::FT_Done_Library) FT_Done_Library = nullptr;
  decltype(&::FT_New_Face) FT_New_Face = nullptr;
  decltype(&::FT_Done_Face) FT_Done_Face = nullptr;
  decltype(&::FT_Set_Char_Size) FT_Set_Char_Size = nullptr;
  decltype(&::FT_Get_Char_Index) FT_Get_Char_Index = nullptr;
  decltype(&::FT_Get_Advance) FT_Get_Advance = nullptr;
  decltype(&::FT_Load_Glyph) FT_Load_Glyph = nullptr;
  decltype(&::FT_Render_Glyph) FT_Render_Glyph = nullptr;
};
FreeTypeLibrary ft;
std::string freeTypeFile;  // the library's file, as the dynamic loader found it

void* freeType = nullptr;  // the library's handle while it is loaded

void LoadFreeType() {
  if (freeType) return;
  freeType = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!freeType) FailSystemFont("FreeType not found (the Debian package libfreetype6 provides it)");
  void* so = freeType;
  bool complete = true;
  complete &= base::TakeCall(so, "FT_New_Library", ft.FT_New_Library);
  complete &= base::TakeCall(so, "FT_Add_Default_Modules", ft.FT_Add_Default_Modules);
  complete &= base::TakeCall(so, "FT_Done_Library", ft.FT_Done_Library);
  complete &= base::TakeCall(so, "FT_New_Face", ft.FT_New_Face);
  complete &= base::TakeCall(so, "FT_Done_Face", ft.FT_Done_Face);
  complete &= base::TakeCall(so, "FT_Set_Char_Size", ft.FT_Set_Char_Size);
  complete &= base::TakeCall(so, "FT_Get_Char_Index", ft.FT_Get_Char_Index);
  complete &= base::TakeCall(so, "FT_Get_Advance", ft.FT_Get_Advance);
  complete &= base::TakeCall(so, "FT_Load_Glyph", ft.FT_Load_Glyph);
  complete &= base::TakeCall(so, "FT_Render_Glyph", ft.FT_Render_Glyph);
  if (!complete) FailSystemFont("FreeType lacks a call the system font needs (libfreetype6 too old?)");
  Dl_info info;
  freeTypeFile = dladdr(reinterpret_cast<void*>(ft.FT_Load_Glyph), &info) && info.dli_fname ? info.dli_fname : "";
}

// Nothing of FreeType is kept once a font is rendered: the library and those under it
// (libpng, zlib, brotli) go, and a copy that had to render holds no more than one that
// took the file.
void UnloadFreeType() {
  ft = FreeTypeLibrary();
  dlclose(freeType);
  freeType = nullptr;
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

// The size, in 1/64 pixel per em, whose rounded ascent and descent add up to the
// character height; whole pixel sizes first, as hinting suits them best.
void ChooseSize(FT_Face face, int dpi, FontMetrics& metrics) {
  const long upem = face->units_per_EM, asc = face->ascender, desc = -face->descender;
  const long charHeight = RoundScaled(kCharHeightAt96, dpi, 96);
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
  if (!chosen || ft.FT_Set_Char_Size(face, 0, chosen, 72, 72)) FailSystemFont("no size gives the character height");
  metrics.ascent = static_cast<int>(RoundScaled(asc, chosen, upem * 64));
  metrics.descent = static_cast<int>(RoundScaled(desc, chosen, upem * 64));
  metrics.height = metrics.ascent + metrics.descent;
  metrics.internalLeading = metrics.height - static_cast<int>((chosen + 32) / 64);
  if (metrics.internalLeading < 0) metrics.internalLeading = 0;
  // The font's line gap beyond its ascent and descent (none for DejaVu Sans).
  long gap = face->height - asc - desc;
  metrics.externalLeading = gap > 0 ? static_cast<int>(RoundScaled(gap, chosen, upem * 64)) : 0;
}

// The advance of a character as Render gives it, without loading its outline: light
// hinting moves points only vertically, so the advance is the font's own, rounded.
int Advance(FT_Face face, unsigned char c) {
  FT_Fixed advance = 0;
  if (ft.FT_Get_Advance(face, ft.FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING, &advance)) return 0;
  return static_cast<int>((advance + 0x8000) >> 16);
}

void Render(FT_Face face, unsigned char c, int ascent, Glyph& g, std::vector<uint8_t>& coverage) {
  g = Glyph();
  // Bytes are Latin-1, whose codes are the first 256 of Unicode; a code without a
  // character in the font gets the font's own missing-character glyph (index 0).
  FT_UInt index = ft.FT_Get_Char_Index(face, c);
  if (ft.FT_Load_Glyph(face, index, kLoadFlags) || ft.FT_Render_Glyph(face->glyph, kRenderMode)) return;
  FT_GlyphSlot slot = face->glyph;
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return;
  g.left = slot->bitmap_left;
  g.top = ascent - slot->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  coverage.resize(static_cast<size_t>(g.width) * g.height);
  const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
  for (int y = 0; y < g.height; ++y) {
    const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    uint8_t* dst = coverage.data() + static_cast<size_t>(y) * g.width;
    for (int x = 0; x < g.width; ++x) dst[x] = static_cast<uint8_t>((src[x] * 255 + levels / 2) / levels);
  }
  g.coverage = coverage.data();
}

}  // namespace

void FailSystemFont(const char* what) {
  std::fprintf(stderr, "tavrinel: system font: %s\n", what);
  std::abort();
}

uint32_t GlyphLoadFlags() { return static_cast<uint32_t>(kLoadFlags); }
uint32_t GlyphRenderMode() { return static_cast<uint32_t>(kRenderMode); }

bool RenderSystemFont(const FontFace& face, int dpi, RenderedFont& out) {
  LoadFreeType();
  static FT_MemoryRec_ memory{nullptr, FtAlloc, FtFree, FtRealloc};
  FT_Library library = nullptr;
  if (ft.FT_New_Library(&memory, &library)) FailSystemFont("FreeType could not be initialised");
  ft.FT_Add_Default_Modules(library);
  FT_Face opened = nullptr;
  if (ft.FT_New_Face(library, face.path.c_str(), face.index, &opened)) {
    ft.FT_Done_Library(library);
    UnloadFreeType();
    return false;
  }
  if (!FT_IS_SCALABLE(opened)) FailSystemFont(("not a scalable font: " + face.path).c_str());
  GlyphOrigin& origin = out.origin;
  origin.facePath = face.path;
  origin.faceIndex = face.index;
  origin.faceStamp = StampOf(face.path);
  origin.rendererPath = freeTypeFile;
  origin.rendererStamp = StampOf(freeTypeFile);
  origin.program = ProgramIdentity();
  origin.dpi = dpi;
  origin.loadFlags = GlyphLoadFlags();
  origin.renderMode = GlyphRenderMode();
  FontMetrics& metrics = out.set.metrics;
  ChooseSize(opened, dpi, metrics);
  for (int c = 0; c < 256; ++c)
    Render(opened, static_cast<unsigned char>(c), metrics.ascent, out.set.glyphs[c], out.coverage[c]);
  int widest = 0;
  for (int c = 32; c <= 126; ++c) widest = std::max(widest, Advance(opened, static_cast<unsigned char>(c)));
  metrics.aveCharWidth = out.set.glyphs['x'].advance;  // the average character width is the width of 'x'
  metrics.maxCharWidth = widest;
  // Everything is rendered: FreeType's memory goes back, and FreeType itself.
  ft.FT_Done_Face(opened);
  ft.FT_Done_Library(library);
  UnloadFreeType();
  return true;
}

}  // namespace gdi
