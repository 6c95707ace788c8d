// tavrinel-icon-png DIR: writes the program's icon resource as PNG pictures with an
// alpha channel, for the desktop's icon theme: DIR/<n>x<n>/apps/tavrinel.png for each
// size the desktop asks for, scaled without blurring. Run at build time.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/resource.h"
#include "platform/screen/x11/x11_screen.h"

namespace {

// The caller must pass size * size pixels, each packed as 0xAARRGGBB, since the writer reads that
// many from the buffer. On failure no partial picture is left behind.
bool WritePng(const std::string& file, const std::vector<uint32_t>& argb, int size) {
  std::vector<png_byte> rgba(argb.size() * 4);
  for (size_t i = 0; i < argb.size(); ++i) {
    // Shifting fixes the byte order as R, G, B, A on any machine: 0x80FF2010 becomes FF 20 10 80.
    rgba[i * 4 + 0] = static_cast<png_byte>(argb[i] >> 16);
    rgba[i * 4 + 1] = static_cast<png_byte>(argb[i] >> 8);
    rgba[i * 4 + 2] = static_cast<png_byte>(argb[i]);
    rgba[i * 4 + 3] = static_cast<png_byte>(argb[i] >> 24);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  // The first 0 keeps the samples as they are; the second means rows follow each other without
  // padding.
  if (!png_image_write_to_file(&image, file.c_str(), 0, rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "tavrinel-icon-png: cannot write %s: %s\n", file.c_str(), image.message);
    std::remove(file.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tavrinel-icon-png DIR\n", stderr);
    return 2;
  }
  std::optional<kernel::IconImage> icon = kernel::LoadIconImage("Tavrinel");
  std::vector<uint32_t> argb;
  if (icon) argb = screen::IconToArgb(*icon);
  // Also true when no icon was loaded, so past this check icon can be dereferenced.
  if (argb.empty()) {
    std::fputs("tavrinel-icon-png: the resources hold no icon \"Tavrinel\"\n", stderr);
    return 1;
  }
  for (int size : screen::kDesktopIconSizes) {
    std::string dir = std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    // A folder that cannot be made shows up below, when WritePng fails to open its file.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    std::string file = dir + "/tavrinel.png";
    // The first failure ends the run; sizes already written stay.
    if (!WritePng(file, screen::ScaleArgb(argb, icon->width, icon->height, size), size)) return 1;
  }
  return 0;
}
