// PNG screenshots through libpng.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/screen/headless/headless_screen.h"

namespace screen {

bool WritePng(const std::string& path, const std::vector<gdi::Pixel>& pixels, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // Written beside the target and renamed once complete, so a failed write leaves a picture
  // already at `path` as it was.
  std::string temp = path + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = png && info;
  // Made before setjmp, so that a longjmp out of libpng does not skip its destructor.
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  // libpng reports an error by jumping back here: setjmp then returns nonzero, `ok` turns false,
  // and control goes on to the cleanup below.
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  else if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      const gdi::Pixel* p = pixels.data() + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        // The bytes go out red, green, blue: 0x00112233 becomes 0x11, 0x22, 0x33.
        row[x * 3] = static_cast<png_byte>(p[x] >> 16);
        row[x * 3 + 1] = static_cast<png_byte>(p[x] >> 8);
        row[x * 3 + 2] = static_cast<png_byte>(p[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  // fclose stands first so that it runs even after an error; it can itself fail, when the last
  // buffered bytes are written.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace screen
