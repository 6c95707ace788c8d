// Several monitors: a top-level window hears WM_DISPLAYCHANGE when it comes to lie
// mostly on a monitor of other pixels or millimetres, and its device capabilities are
// that monitor's.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/harness.h"

namespace {

struct Caps {
  int horzRes, vertRes, horzSize, vertSize;
  bool operator==(const Caps&) const = default;
};

Caps CapsOf(HWND hwnd) {
  HDC hdc = GetDC(hwnd);
  Caps c{GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES), GetDeviceCaps(hdc, HORZSIZE),
         GetDeviceCaps(hdc, VERTSIZE)};
  ReleaseDC(hwnd, hdc);
  return c;
}

// A 200 by 150 window moved to each x in turn (y 10); the caps after each move, and
// those that each WM_DISPLAYCHANGE found.
struct Trip {
  std::vector<Caps> after;
  std::vector<Caps> changes;
};

Trip MoveAcross(const harness::Screen& screen, const std::vector<int>& xs) {
  Trip trip;
  harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    if (m == WM_DISPLAYCHANGE) trip.changes.push_back(CapsOf(h));
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
  };
  harness::RunProgram(
      "",
      [&](HINSTANCE i) {
        return harness::RunTestWindow(i, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, nullptr, [&](HWND h) {
          // From wherever the window system put it.
          MoveWindow(h, 10, 10, 200, 150, TRUE);
          trip.changes.clear();
          for (int x : xs) {
            MoveWindow(h, static_cast<SHORT>(x), 10, 200, 150, TRUE);
            trip.after.push_back(CapsOf(h));
          }
        });
      },
      screen);
  harness::testWindowProc = nullptr;
  return trip;
}

const Caps kLeft{640, 480, 208, 156}, kRight{1280, 1024, 338, 270};

TEST(Monitors, TheWindowFollowsTheMonitorItLiesMostlyOn) {
  harness::Screen two;
  two.monitors = {{{0, 0, 640, 480}, 208, 156}, {{640, 0, 1920, 1024}, 338, 270}};
  // 539: 101 pixels on the left monitor, 99 on the right; 541 the other way round.
  Trip t = MoveAcross(two, {300, 539, 541, 1500, 1800, 539, 100});
  EXPECT_EQ(t.after, (std::vector<Caps>{kLeft, kLeft, kRight, kRight, kRight, kLeft, kLeft}));
  EXPECT_EQ(t.changes, (std::vector<Caps>{kRight, kLeft}));
}

TEST(Monitors, MonitorsOfTheSameSizeAndOneMonitorSendNothing) {
  harness::Screen twins;
  twins.monitors = {{{0, 0, 640, 480}, 208, 156}, {{640, 0, 1280, 480}, 208, 156}};
  EXPECT_TRUE(MoveAcross(twins, {300, 541, 900, 100}).changes.empty());
  // Partly off the screen, or off it altogether.
  EXPECT_TRUE(MoveAcross(harness::Screen{}, {300, 541, -150, 900, 100}).changes.empty());
}

}  // namespace
