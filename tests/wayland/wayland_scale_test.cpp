// The arithmetic between our pixels and the compositor's logical ones, without a
// compositor: every buffer holds the window's pixels one for one, padded to the
// fewest logical pixels that cover them.
#include <gtest/gtest.h>

#include "platform/screen/wayland/wayland_scale.h"

namespace screen {
namespace {

struct Case {
  int device, scale120;
  int logical, padded;
};

TEST(WaylandScale, PadsToTheFewestLogicalPixelsThatHoldTheWindow) {
  const Case cases[] = {
      // Integer scales: even sizes map exactly, odd ones gain one transparent pixel.
      {640, 120, 640, 640},
      {1, 120, 1, 1},
      {276, 240, 138, 276},
      {275, 240, 138, 276},
      {1, 240, 1, 2},
      {301, 360, 101, 303},
      {0, 240, 0, 0},
      // Fractional scales (the compositor's preferred scale in 120ths): the device size
      // of a logical size is rounded half up, so 1 logical pixel at 1.5 is 2.
      {275, 180, 183, 275},
      {274, 180, 183, 275},
      {2, 180, 1, 2},
      {300, 150, 240, 300},
      {275, 150, 220, 275},
      {1, 150, 1, 1},
      {853, 160, 640, 853},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.device) + " pixels at " + std::to_string(c.scale120) + "/120");
    EXPECT_EQ(LogicalSize(c.device, c.scale120), c.logical);
    EXPECT_EQ(PaddedSize(c.device, c.scale120), c.padded);
    EXPECT_EQ(DeviceSize(c.logical, c.scale120), c.padded);
  }
}

TEST(WaylandScale, NoFewerLogicalPixelsWouldDo) {
  for (int scale120 : {120, 150, 180, 210, 240, 300, 360})
    for (int device = 1; device < 2000; ++device) {
      int l = LogicalSize(device, scale120);
      ASSERT_GE(DeviceSize(l, scale120), device) << device << " at " << scale120;
      ASSERT_LT(DeviceSize(l - 1, scale120), device) << device << " at " << scale120;
      // Less than a logical pixel of padding.
      ASSERT_LT(PaddedSize(device, scale120) - device, (scale120 + 119) / 120) << device << " at " << scale120;
    }
}

}  // namespace
}  // namespace screen
