/*
 * Takes one of two paths after a size check: in update mode it writes the PNG and skips the test,
 * otherwise it reads the stored PNG and compares. An unreadable file, another size and differing
 * pixels each leave a reason in one string and meet at the end, where the test's own picture is
 * saved and a single failure is added.
 */
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/screen/headless/headless_screen.h"
#include "tests/support/png_read.h"

namespace support {

void ExpectMatchesGolden(const std::string& goldenPath, const std::vector<gdi::Pixel>& pixels, int width, int height) {
  ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * static_cast<size_t>(height)) << "no picture to compare";
  if (const char* update = std::getenv("TAVRINEL_UPDATE_GOLDEN"); update && *update) {
    // An empty value counts as unset; a value other than 1 fails here, before a golden picture is
    // overwritten.
    ASSERT_STREQ(update, "1") << "TAVRINEL_UPDATE_GOLDEN=1 writes the golden pictures anew; unset it otherwise";
    ASSERT_TRUE(screen::WritePng(goldenPath, pixels, width, height)) << "cannot write " << goldenPath;
    GTEST_SKIP() << "wrote " << goldenPath;
  }

  std::string why;
  std::vector<gdi::Pixel> want;
  int wantWidth = 0, wantHeight = 0;
  if (!harness::ReadPng(goldenPath, want, wantWidth, wantHeight)) {
    why = "cannot read " + goldenPath;
  } else if (wantWidth != width || wantHeight != height) {
    why = "the picture is " + std::to_string(width) + " by " + std::to_string(height) + ", the golden one " +
          std::to_string(wantWidth) + " by " + std::to_string(wantHeight);
  } else {
    // `first` is set only while `differ` is still 0. At width 640 an index of 1285 is reported as
    // 5,2.
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
      if (!gdi::SameColor(pixels[i], want[i]) && differ++ == 0) first = i;
    if (differ == 0) return;
    why = std::to_string(differ) + " pixels differ from " + goldenPath + ", the first at " +
          std::to_string(first % static_cast<size_t>(width)) + "," + std::to_string(first / static_cast<size_t>(width));
  }
  std::filesystem::path actual =
      std::filesystem::absolute(std::filesystem::path(goldenPath).stem().string() + ".actual.png");
  if (screen::WritePng(actual.string(), pixels, width, height)) why += "; this run's picture is " + actual.string();
  else why += "; this run's picture could not be written to " + actual.string();
  ADD_FAILURE() << why;
}

}  // namespace support
