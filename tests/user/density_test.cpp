// The screen's density changing under running windows (on Wayland, a window moved to an
// output of another scale): every window is laid out and drawn anew at the new
// density, exactly as a window made at that density is, and hears WM_DISPLAYCHANGE.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/user/window.h"
#include "tests/support/harness.h"
#include "tests/support/png_read.h"
#include "tests/support/private_dir.h"

namespace {

constexpr WORD kChange = WM_USER + 1;  // wParam: the new dots per inch

struct Outcome {
  std::vector<gdi::Pixel> picture;
  std::vector<std::string> heard;  // WM_SIZE and WM_DISPLAYCHANGE, in order
  bool ran = false;                // to its end, with status 0 and no complaint
};

// (In the process that calls it: the window system is made once a process.)
// A captioned, sizable window placed at `place` (at the screen's starting density),
// which goes through the densities of `steps` one after the other, each as the
// backend announces it (every place multiplied by the new density over the old); the
// screen's picture at the end.
Outcome RunHere(const support::PrivateDir& dir, int startDpi, gdi::Rect place, const std::vector<int>& steps) {
  Outcome o;
  bool recording = false;
  int dpi = startDpi;
  harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    if (m == kChange) {
      recording = true;
      int from = dpi;
      dpi = w;
      user::ChangeDensity(w, from, w);
      return 0;
    }
    if (recording && m == WM_SIZE) o.heard.push_back("size " + std::to_string(LOWORD(l)) + "x" + std::to_string(HIWORD(l)));
    if (recording && m == WM_DISPLAYCHANGE) o.heard.push_back("display at " + std::to_string(dpi));
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
  };
  harness::Screen screen;
  screen.width = 1280;
  screen.height = 960;
  screen.dpi = startDpi;
  harness::Run run = harness::RunProgram(
      "shot " + (dir / "end.png") + "\n",
      [&](HINSTANCE i) {
        return harness::RunTestWindow(i, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, nullptr, [&](HWND h) {
          SetWindowText(h, "Density");
          MoveWindow(h, static_cast<SHORT>(place.left), static_cast<SHORT>(place.top),
                     static_cast<SHORT>(place.width()), static_cast<SHORT>(place.height()), TRUE);
          for (int step : steps) PostMessage(h, kChange, static_cast<WORD>(step), 0);
        });
      },
      screen);
  harness::testWindowProc = nullptr;
  o.ran = run.err.empty() && run.exitCode == 0;
  return o;
}

// RunHere in a child process of its own; what it heard is passed back in a file beside
// the picture.
Outcome RunThrough(int startDpi, gdi::Rect place, const std::vector<int>& steps) {
  support::PrivateDir dir("density");
  pid_t child = fork();
  if (child == 0) {
    Outcome o = RunHere(dir, startDpi, place, steps);
    {
      std::ofstream heard(dir / "heard.txt");
      for (const std::string& line : o.heard) heard << line << "\n";
    }
    _exit(o.ran ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Outcome o;
  int w = 0, h = 0;
  EXPECT_TRUE(harness::ReadPng(dir / "end.png", o.picture, w, h));
  std::ifstream heard(dir / "heard.txt");
  for (std::string line; std::getline(heard, line);) o.heard.push_back(line);
  return o;
}

TEST(Density, AWindowMovedToAnotherDensityIsDrawnAsOneMadeThere) {
  struct Case {
    const char* name;
    int startDpi;
    gdi::Rect place;
    std::vector<int> steps;
    int endDpi;
    gdi::Rect endPlace;
  } cases[] = {
      {"96 to 192", 96, {20, 20, 320, 220}, {192}, 192, {40, 40, 640, 440}},
      {"192 to 144", 192, {40, 40, 640, 440}, {144}, 144, {30, 30, 480, 330}},
      // Back where it began: the same pixels, from the fonts kept at each density.
      {"96 to 144 to 96", 96, {20, 20, 320, 220}, {144, 96}, 96, {20, 20, 320, 220}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome moved = RunThrough(c.startDpi, c.place, c.steps);
    Outcome made = RunThrough(c.endDpi, c.endPlace, {});
    ASSERT_EQ(moved.picture.size(), made.picture.size());
    EXPECT_TRUE(moved.picture == made.picture);
    // Each change is heard: the new client size first, then the display.
    ASSERT_EQ(moved.heard.size(), 2 * c.steps.size());
    EXPECT_EQ(moved.heard.back(), "display at " + std::to_string(c.endDpi));
  }
}

}  // namespace
