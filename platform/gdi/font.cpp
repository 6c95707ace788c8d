// The system font: DejaVu Sans, found through fontconfig (font_face.h), its glyphs
// taken from the file remembered for the density (glyph_file.h) or rendered by FreeType
// (glyph_render.h) and remembered for the next start.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_face.h"
#include "platform/gdi/glyph_file.h"
#include "platform/gdi/glyph_render.h"
#include "platform/gdi/scale.h"

namespace gdi {

namespace {

// The face, found at the first density and taken for each other one.
FontFace systemFace;
bool systemFaceFound = false;
bool systemFaceRemembered = false;  // from the entry in the user's cache, fontconfig not asked

const FontFace& SystemFace() {
  if (!systemFaceFound) {
    FaceSource source = FindSystemFace(systemFace);
    if (source == FaceSource::Missing)
      FailSystemFont("DejaVu Sans not found (the Debian package fonts-dejavu-core provides it)");
    systemFaceRemembered = source == FaceSource::Remembered;
    systemFaceFound = true;
  }
  return systemFace;
}

class SystemFont {
 public:
  // The font at the scale in force (gdi/scale.h).
  SystemFont() : dpi_(Dpi()) {
    const FontFace& face = SystemFace();
    if (!(systemFaceRemembered && TakeFile(face))) RenderAndRemember();
  }

  const FontMetrics& metrics() const { return set_.metrics; }
  int dpi() const { return dpi_; }
  bool fromFile() const { return mapped_ != nullptr; }
  SystemFont* next = nullptr;  // the font made before it (Font's list)

  const gdi::Glyph& Glyph(unsigned char c) const { return set_.glyphs[c < 32 ? kDefaultChar : c]; }

 private:
  // The glyphs of the remembered file, when it holds for the face at this density.
  bool TakeFile(const FontFace& face) {
    mapped_ = TakeRememberedGlyphs(face, dpi_, GlyphLoadFlags(), GlyphRenderMode(), set_);
    return mapped_ != nullptr;
  }

  void RenderAndRemember() {
    RenderedFont rendered;
    if (!RenderSystemFont(systemFace, dpi_, rendered)) {
      // A remembered face that FreeType does not open: fontconfig is asked after all.
      if (systemFaceRemembered && FindSystemFace(systemFace, true) == FaceSource::Missing)
        FailSystemFont("DejaVu Sans not found (the Debian package fonts-dejavu-core provides it)");
      systemFaceRemembered = false;
      if (!RenderSystemFont(systemFace, dpi_, rendered)) FailSystemFont(("cannot open " + systemFace.path).c_str());
    }
    // The font keeps the file's image, and its glyphs are read from it as from a
    // mapped file: the same pixels, whichever way a start comes by them.
    image_ = GlyphFileImage(rendered.origin, rendered.set);
    GlyphOrigin origin;
    if (!ParseGlyphFile(image_.data(), image_.size(), origin, set_)) FailSystemFont("glyphs out of range");
    WriteGlyphFile(GlyphFilePath(dpi_), image_);
  }

  int dpi_;
  GlyphSet set_;
  const uint8_t* mapped_ = nullptr;  // the remembered file, kept mapped; or
  std::vector<uint8_t> image_;       // the file's image, rendered by this process
};

// One for each scale in use (on Wayland the scale follows the output the windows are
// on), made on first use (on the window system's one thread) and kept for the life of
// the process: the glyphs point into a mapping or memory of the font's own. A move
// back to a scale used before finds its glyphs. They form a list from a plain pointer,
// which nothing destroys at exit, so every font stays reachable to the end (a container
// of them would be destroyed at exit and leave them unreachable).
SystemFont* newestFont = nullptr;  // a few: one for each output's scale at most
SystemFont* lastFont = nullptr;
SystemFont* forgottenFonts = nullptr;  // ForgetSystemFontsForTesting's, kept reachable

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

bool SystemFontFromFile() { return Font().fromFile(); }

void ForgetSystemFontsForTesting() {
  if (newestFont) {
    SystemFont* oldest = newestFont;
    while (oldest->next) oldest = oldest->next;
    oldest->next = forgottenFonts;
    forgottenFonts = newestFont;
  }
  newestFont = lastFont = nullptr;
  systemFaceFound = systemFaceRemembered = false;
}

int TextWidth(const char* text, int count) {
  if (!text) return 0;
  SystemFont& font = Font();
  int width = 0;
  for (int i = 0; (count < 0 || i < count) && text[i]; ++i)
    width += font.Glyph(static_cast<unsigned char>(text[i])).advance;
  return width;
}

}  // namespace gdi
