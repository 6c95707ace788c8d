// Writes the starting corpus of glyph_file_fuzz: a whole glyph file, made by the writer
// from a small hand-made font (no FreeType), and the same with no coverage at all.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/gdi/glyph_file.h"

namespace {

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: glyph_file_fuzz_seeds corpus-directory\n");
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  gdi::GlyphOrigin origin;
  origin.facePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  origin.rendererPath = "/lib/x86_64-linux-gnu/libfreetype.so.6";
  origin.program = "build-id 0123456789abcdef";
  origin.faceStamp = {1, 2, 3, 4, 5};
  origin.rendererStamp = {6, 7, 8, 9, 10};
  origin.dpi = 96;
  gdi::GlyphSet set;
  set.metrics = {16, 13, 3, 2, 0, 7, 14};
  Write(dir / "blank", gdi::GlyphFileImage(origin, set));
  std::vector<uint8_t> ink(7 * 9);
  for (size_t i = 0; i < ink.size(); ++i) ink[i] = static_cast<uint8_t>(i * 37);
  for (int c = 32; c < 256; c += 3) set.glyphs[c] = gdi::Glyph{8, c % 3 - 1, 4, 7, 9, ink.data()};
  Write(dir / "inked", gdi::GlyphFileImage(origin, set));
  return 0;
}
