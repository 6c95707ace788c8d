// Reads PNG pictures for the tests' golden comparisons.
#ifndef TAVRINEL_TESTS_PNG_READ_H
#define TAVRINEL_TESTS_PNG_READ_H

#include <string>
#include <vector>

#include "platform/gdi/surface.h"

namespace harness {

// Reads any PNG that libpng reads into 0x00RRGGBB pixels, row-major, top row first
// (alpha, if any, is dropped). False, with the outputs unspecified, when the file is
// missing or not a readable PNG.
bool ReadPng(const std::string& path, std::vector<gdi::Pixel>& pixels, int& width, int& height);

}  // namespace harness

#endif
