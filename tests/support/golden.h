// Golden pictures: what a test draws, compared pixel for pixel with a PNG kept in
// tests/golden/. With TAVRINEL_UPDATE_GOLDEN=1 in the environment the test writes its
// picture there instead (look at it before committing) and is skipped.
#ifndef TAVRINEL_TESTS_SUPPORT_GOLDEN_H
#define TAVRINEL_TESTS_SUPPORT_GOLDEN_H

#include <string>
#include <vector>

#include "platform/gdi/surface.h"

namespace support {

// Fails the test when `pixels` (width by height, row-major) differ from the picture
// at `goldenPath`, or that picture cannot be read; this run's picture is then written
// as NAME.actual.png in the working directory, and the failure names it.
void ExpectMatchesGolden(const std::string& goldenPath, const std::vector<gdi::Pixel>& pixels, int width, int height);

}  // namespace support

#endif
