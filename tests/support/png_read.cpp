/*
 * Decodes a PNG with libpng's simplified interface, then packs its bytes into pixels.
 */
#include "tests/support/png_read.h"

#include <png.h>

#include <cstdint>

namespace harness {

bool ReadPng(const std::string& path, std::vector<gdi::Pixel>& pixels, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Must be set before PNG_IMAGE_SIZE, which depends on it: three bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  pixels.resize(static_cast<size_t>(width) * height);
  // The bytes 0x12, 0x34, 0x56 become 0x123456.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (static_cast<gdi::Pixel>(bytes[i * 3]) << 16) | (static_cast<gdi::Pixel>(bytes[i * 3 + 1]) << 8) |
                bytes[i * 3 + 2];
  return true;
}

}  // namespace harness
