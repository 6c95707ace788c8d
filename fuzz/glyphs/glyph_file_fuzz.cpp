// libFuzzer target for the reader of the remembered glyph files: any bytes as the file.
// The reader either refuses them or gives metrics and glyphs whose every coverage byte
// lies inside the input (AddressSanitizer watches the exact-size heap copy), whose
// extents keep the drawing's arithmetic in range, and which written out again read
// back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/gdi/glyph_file.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  __builtin_printf("FAIL %s\n", what);
  std::abort();
}

bool Same(const gdi::GlyphSet& a, const gdi::GlyphSet& b) {
  if (std::memcmp(&a.metrics, &b.metrics, sizeof a.metrics) != 0) return false;
  for (size_t c = 0; c < a.glyphs.size(); ++c) {
    const gdi::Glyph &x = a.glyphs[c], &y = b.glyphs[c];
    const size_t n = static_cast<size_t>(x.width) * x.height;
    if (x.advance != y.advance || x.left != y.left || x.top != y.top || x.width != y.width || x.height != y.height ||
        (n && std::memcmp(x.coverage, y.coverage, n) != 0))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);  // exactly the input's size
  gdi::GlyphOrigin origin;
  gdi::GlyphSet set;
  if (!gdi::ParseGlyphFile(file.data(), file.size(), origin, set)) return 0;
  unsigned sum = 0;
  for (const gdi::Glyph& g : set.glyphs) {
    if (g.width < 0 || g.height < 0 || g.width > 4096 || g.height > 4096 || g.left < -4096 || g.left > 4096 ||
        g.top < -4096 || g.top > 4096 || g.advance < -4096 || g.advance > 4096)
      Fail("glyph out of range");
    const size_t n = static_cast<size_t>(g.width) * g.height;
    if (n && (g.coverage < file.data() || g.coverage + n > file.data() + file.size())) Fail("coverage outside the file");
    for (size_t i = 0; i < n; ++i) sum += g.coverage[i];
  }
  if (set.metrics.height <= 0 || set.metrics.ascent + set.metrics.descent != set.metrics.height)
    Fail("metrics out of range");
  std::vector<uint8_t> again = gdi::GlyphFileImage(origin, set);
  gdi::GlyphOrigin origin2;
  gdi::GlyphSet set2;
  if (!gdi::ParseGlyphFile(again.data(), again.size(), origin2, set2) || !(origin2 == origin) || !Same(set, set2))
    Fail("written out again, it reads back otherwise");
  return static_cast<int>(sum & 0);
}
