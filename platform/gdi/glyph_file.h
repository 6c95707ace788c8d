// The system font's rendered glyphs, remembered between runs: one file a density in the
// user's cache, beside the remembered face ($XDG_CACHE_HOME/tavrinel/glyphs-DPI, else
// ~/.cache/...).
//
// Rendering costs FreeType and the libraries under it (libpng, zlib, brotli) mapped
// into every copy, the face opened and each glyph rasterised. A start whose face is
// the remembered one and whose file still holds maps the file instead (read-only and
// shared, so every running copy shares its pages) and never loads FreeType. The file
// holds everything the pixels depend on (the face file's path, index and stamp, the
// stamp of the FreeType library that rendered them, the build identity of the code
// that rendered them, the density, FreeType's load and render flags) beside the
// metrics and all 256 Latin-1 glyphs; a file in which any of it differs from now, or
// which is damaged, is never drawn and is made anew.
#ifndef TAVRINEL_GDI_GLYPH_FILE_H
#define TAVRINEL_GDI_GLYPH_FILE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_face.h"

namespace gdi {

// ---- the file's layout: native byte order, the machine's own cache ----------------

constexpr char kGlyphFileMagic[8] = {'T', 'V', 'G', 'L', 'Y', 'P', 'H', 'S'};
constexpr uint32_t kGlyphFileVersion = 1;

// A file as stat(2) saw it; all zero for one that is not there.
struct StoredStamp {
  uint64_t device, inode;
  int64_t size, seconds, nanoseconds;  // the modification time
};
// Bytes of the file (no terminator), from `offset`.
struct StoredText {
  uint32_t offset, length;
};
// One glyph (font.h's Glyph); its width * height coverage bytes start at `offset`.
struct StoredGlyph {
  int32_t advance, left, top, width, height;
  uint32_t offset;
};
struct GlyphFileHeader {
  char magic[8];
  uint32_t version;
  uint32_t dpi;
  uint32_t loadFlags, renderMode;  // FreeType's
  int32_t faceIndex;
  uint32_t unused;  // zero
  StoredText facePath;
  StoredStamp faceStamp;
  StoredText rendererPath;  // the FreeType library's file
  StoredStamp rendererStamp;
  StoredText program;  // ProgramIdentity()
  int32_t height, ascent, descent, internalLeading, externalLeading, aveCharWidth, maxCharWidth;
  uint32_t unused2;  // zero
  StoredGlyph glyphs[256];
  // then the texts and the coverage, anywhere after the header
};

// ---- what the pixels depend on -----------------------------------------------------

StoredStamp StampOf(const std::string& path);
bool operator==(const StoredStamp& a, const StoredStamp& b);

struct GlyphOrigin {
  std::string facePath;
  int faceIndex = 0;
  StoredStamp faceStamp{};
  std::string rendererPath;
  StoredStamp rendererStamp{};
  std::string program;
  int dpi = 0;
  uint32_t loadFlags = 0, renderMode = 0;
};
bool operator==(const GlyphOrigin& a, const GlyphOrigin& b);

// The code that renders: a hash of gdi's sources and of the compiler, its version
// and the flags that built them (glyph_code_identity.cmake). Every program and test
// of one build shares it, and so the files; a program rebuilt from other sources or
// with another compiler or flags, or upgraded, has another.
const char* ProgramIdentity();

// A font at one density: its metrics and 256 glyphs, whose coverage points into
// memory the holder keeps (a mapped file, or the font's own).
struct GlyphSet {
  FontMetrics metrics;
  std::array<Glyph, 256> glyphs;
};

// ---- reading and writing ------------------------------------------------------------

// The file for one density ("" when the environment names no home).
std::string GlyphFilePath(int dpi);

// The file's bytes for a set.
std::vector<uint8_t> GlyphFileImage(const GlyphOrigin& origin, const GlyphSet& set);

// Reads the `size` bytes at `data` as a glyph file: false for anything that is not a
// whole one of this version (every length and offset is checked against the size);
// else `set`'s coverage points into `data`.
bool ParseGlyphFile(const uint8_t* data, size_t size, GlyphOrigin& origin, GlyphSet& set);

// The remembered glyphs of `face` at `dpi`, mapped, when the file holds: whole, made
// by this build of the program from the face's file as it is now, with the FreeType
// library file as it is now and these flags. Else nullptr, nothing kept.
const uint8_t* TakeRememberedGlyphs(const FontFace& face, int dpi, uint32_t loadFlags, uint32_t renderMode,
                                    GlyphSet& set);

// Maps the file read-only and shared; nullptr (and nothing kept) when it cannot be.
// The mapping is never undone: the font that takes it lasts as long as the process.
const uint8_t* MapGlyphFile(const std::string& path, size_t& size);
void UnmapGlyphFile(const uint8_t* data, size_t size);

// Replaces the file whole (a temporary file in the same folder, then rename), so a
// copy that has the old one mapped keeps reading it intact. Failures are silent: a
// cache that cannot be written costs only the next start's rendering.
void WriteGlyphFile(const std::string& path, const std::vector<uint8_t>& image);

}  // namespace gdi

#endif
