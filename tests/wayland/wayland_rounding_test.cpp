// The backend's rounding of doubles without libm, and the conversions that use it:
// halves away from zero as lround, floor and ceil below and above, negative offsets
// included.
#include <gtest/gtest.h>

#include "platform/screen/wayland/wayland_rounding.h"
#include "platform/screen/wayland/wayland_state.h"

namespace screen {
namespace {

struct Rounding {
  double v;
  int rounded, floored, ceiled;
};

TEST(WaylandRounding, RoundsAsLroundFloorAndCeil) {
  const Rounding cases[] = {
      {0.0, 0, 0, 0},
      {-0.0, 0, 0, 0},
      {0.5, 1, 0, 1},
      {-0.5, -1, -1, 0},
      {1.5, 2, 1, 2},
      {2.5, 3, 2, 3},
      {-2.5, -3, -3, -2},
      {0.49999999999999994, 0, 0, 1},  // the largest double below one half
      {-0.49999999999999994, 0, -1, 0},
      {1.0000000000000002, 1, 1, 2},
      {-1e-300, 0, -1, 0},
      {2.9999999999999996, 3, 2, 3},
      {361.42083333333335, 361, 361, 362},
      {1e9 + 0.5, 1000000001, 1000000000, 1000000001},
      {-2147483647.6, -2147483647 - 1, -2147483647 - 1, -2147483647},
      {2147483646.5, 2147483647, 2147483646, 2147483647},
  };
  for (const Rounding& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(RoundedToInt(c.v), c.rounded);
    EXPECT_EQ(FlooredToInt(c.v), c.floored);
    EXPECT_EQ(CeiledToInt(c.v), c.ceiled);
  }
}

// Lengths and offsets on a window, ours to the compositor's logical pixels (to the
// nearest) and back (down, so that a pointer inside a device pixel is on it).
struct Conversion {
  int scale120;
  int ours, logical;  // toLogical
  double from;
  int back;  // toOurs
};

TEST(WaylandRounding, WindowLengthsMeetLogicalPixels) {
  const Conversion cases[] = {
      {120, 640, 640, 2.99609375, 2},
      {120, -3, -3, -3.0, -3},
      {180, 3, 2, 1.0, 1},
      {180, -3, -2, -1.0, -2},
      {180, 1, 1, 0.5, 0},
      {180, -1, -1, -0.00390625, -1},  // a 256th of a pixel left of the surface
      {240, 1, 1, 0.25, 0},            // one half, away from zero
      {240, -1, -1, -0.25, -1},
      {240, 3, 2, 100.5, 201},
      {240, -3, -2, -100.5, -201},
      {150, 5, 4, 4.0, 5},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(std::to_string(c.ours) + " and " + std::to_string(c.from) + " at " + std::to_string(c.scale120));
    WlWin w;
    w.scale120 = c.scale120;
    EXPECT_EQ(w.toLogical(c.ours), c.logical);
    EXPECT_EQ(w.toOurs(c.from), c.back);
  }
}

// The outputs as our screen's monitors: their logical size at our density, and the
// millimetres of one that gives none from 96 dots per inch.
struct MonitorCase {
  int width, height, scale;  // the output's mode and integer scale
  int scale120;              // our screen's
  int right, bottom, widthMm, heightMm;
};

TEST(WaylandRounding, OutputsAreMonitorsAtOurDensity) {
  const MonitorCase cases[] = {
      {1366, 768, 1, 120, 1366, 768, 361, 203},
      {240, 720, 1, 120, 240, 720, 64, 191},      // 63.5 and 190.5 mm, rounded up
      {1365, 767, 2, 120, 683, 384, 181, 101},    // 682.5 and 383.5 pixels
      {1365, 767, 1, 180, 2048, 1151, 361, 203},  // 2047.5 and 1150.5
      {1920, 1080, 1, 150, 2400, 1350, 508, 286},
  };
  for (const MonitorCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.scale));
    WaylandScreen::State s;
    auto o = std::make_unique<Output>();
    o->state = &s;
    o->modeWidth = c.width;
    o->modeHeight = c.height;
    o->scale = c.scale;
    s.outputs.push_back(std::move(o));
    s.scale120 = c.scale120;
    s.density = static_cast<double>(c.scale120) / kScaleOne;
    std::vector<Monitor> list = s.monitors();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].rect, (gdi::Rect{0, 0, c.right, c.bottom}));
    EXPECT_EQ(list[0].widthMm, c.widthMm);
    EXPECT_EQ(list[0].heightMm, c.heightMm);
  }
}

}  // namespace
}  // namespace screen
