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
  harness::Run run = harness::RunProgram(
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
  // A trip that never ran would find no change too.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(trip.after.size(), xs.size());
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

// One program a test (the window system starts afresh for each), so each trip is a
// test of its own.
TEST(Monitors, MonitorsOfTheSameSizeSendNothing) {
  harness::Screen twins;
  twins.monitors = {{{0, 0, 640, 480}, 208, 156}, {{640, 0, 1280, 480}, 208, 156}};
  EXPECT_TRUE(MoveAcross(twins, {300, 541, 900, 100}).changes.empty());
}

TEST(Monitors, OneMonitorSendsNothingPartlyOrWhollyOffIt) {
  EXPECT_TRUE(MoveAcross(harness::Screen{}, {300, 541, -150, 900, 100}).changes.empty());
}

}  // namespace

// The monitors change under a window that stays where it is (a desktop's monitors
// redefined, added or removed): the window hears of it only when its own monitor's
// pixels or millimetres are no longer those it had.
TEST(Monitors, TheWindowFollowsItsMonitorWhenTheMonitorsChangeUnderIt) {
  harness::Screen two;
  two.monitors = {{{0, 0, 640, 480}, 208, 156}, {{640, 0, 1920, 1024}, 338, 270}};
  std::vector<Caps> changes;
  harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    if (m == WM_DISPLAYCHANGE) changes.push_back(CapsOf(h));
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
  };
  harness::Run run = harness::RunProgram(
      "monitors 0,0,640,480,208,156 640,0,1280,1024,338,270\n"  // the same again
      "monitors 0,0,640,480,416,312 640,0,1280,1024,338,270\n"  // its own: other millimetres
      "monitors 0,0,640,480,416,312 640,0,1280,1024,100,100\n"  // only the other one
      "monitors 0,0,640,480,416,312\n"                          // the other one gone
      "monitors 0,0,800,600,416,312\n"                          // its own: other pixels
      "monitors 800,0,640,480,208,156\n",                       // its own gone: the primary measures it
      [&](HINSTANCE i) {
        return harness::RunTestWindow(i, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, nullptr, [&](HWND h) {
          MoveWindow(h, 10, 10, 200, 150, TRUE);
          changes.clear();
        });
      },
      two);
  harness::testWindowProc = nullptr;
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(changes, (std::vector<Caps>{{640, 480, 416, 312}, {800, 600, 416, 312}, {640, 480, 208, 156}}));
}
