// tavrinel-icon-png FILE: writes the program's icon resource as a PNG with an alpha
// channel, for the desktop's icon theme. Run at build time.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/kernel/resource.h"
#include "platform/screen/x11/x11_screen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tavrinel-icon-png FILE\n", stderr);
    return 2;
  }
  std::optional<kernel::IconImage> icon = kernel::LoadIconImage("Tavrinel");
  std::vector<uint32_t> argb;
  if (icon) argb = screen::IconToArgb(*icon);
  if (argb.empty()) {
    std::fputs("tavrinel-icon-png: the resources hold no icon \"Tavrinel\"\n", stderr);
    return 1;
  }
  std::vector<png_byte> rgba(argb.size() * 4);
  for (size_t i = 0; i < argb.size(); ++i) {
    rgba[i * 4 + 0] = static_cast<png_byte>(argb[i] >> 16);
    rgba[i * 4 + 1] = static_cast<png_byte>(argb[i] >> 8);
    rgba[i * 4 + 2] = static_cast<png_byte>(argb[i]);
    rgba[i * 4 + 3] = static_cast<png_byte>(argb[i] >> 24);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(icon->width);
  image.height = static_cast<png_uint_32>(icon->height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, argv[1], 0, rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "tavrinel-icon-png: cannot write %s: %s\n", argv[1], image.message);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
