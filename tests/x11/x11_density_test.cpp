// tavrinel on an X server whose desktop asks for another density (Xft.dpi, as xrdb
// sets it) or that has monitors of different sizes (RandR monitors, as xrandr
// --setmonitor defines them): under an Xvfb server of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/examine.h"
#include "tests/support/png_read.h"
#include "tests/support/private_dir.h"
#include "tests/x11/x11_support.h"
#include "tests/x11/xvfb_test.h"

#include <X11/Xlib.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/Xfixes.h>

namespace x11test {
namespace {

const char kTitle[] = "Tavrinel is the Window?";
constexpr DWORD kMainStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

class X11Density : public XvfbTest {
 protected:
  X11Density() : XvfbTest({"xdotool", "xrdb", "xrandr"}) {}

  void TearDown() override { child_.kill(); }

  // Runs an X client of the desktop's on our server.
  void Desktop(const std::string& tool, std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"-display", xvfb_.display()});
    process::Result r = process::Run(tool, args, input);
    ASSERT_EQ(r.exitCode, 0) << tool << ": " << r.err;
  }

  void Launch(std::vector<std::string> env = {}) {
    env.push_back("DISPLAY=" + xvfb_.display());
    child_ = process::Child({TAVRINEL_X11}, {.env = env, .output = process::Stream::Null});
    main_ = WaitForWindow(dpy_, child_.pid(), kTitle);
    ASSERT_NE(main_, 0u);
    ASSERT_TRUE(WaitIdle(child_.pid()));
  }

  void Xdo(const std::vector<std::string>& args) {
    ASSERT_EQ(Xdotool(xvfb_.display(), args), 0);
    XSync(dpy_, False);
    ASSERT_TRUE(WaitIdle(child_.pid()));
  }

  // Two halves of the 800 by 600 screen, 100 mm wide on the left and 200 on the right,
  // and the program at 300 by 200 on the left one, in millimetres chosen from the
  // keyboard: the menu bar, "Units", then "Millimeters" and Enter.
  void LaunchInMillimetersOnTwoMonitors() {
    Desktop("xrandr", {"--setmonitor", "left", "400/100x600/150+0+0", "screen"});
    Desktop("xrandr", {"--setmonitor", "right", "400/200x600/300+400+0", "none"});
    Launch();
    Xdo({"windowsize", std::to_string(main_), "300", "200"});
    Xdo({"windowmove", std::to_string(main_), "20", "20"});
    Xdo({"key", "F10", "Right", "Return"});
    Xdo({"key", "Down", "Return"});
  }

  process::Child child_;
  unsigned long main_ = 0;
};

// The runs of one colour down the column x from row y: where each starts, and its length.
std::vector<std::pair<int, int>> RunsDown(const std::vector<gdi::Pixel>& p, int width, int height, int x, int y) {
  std::vector<std::pair<int, int>> runs;
  for (int row = y; row < height; ++row) {
    gdi::Pixel c = p[static_cast<size_t>(row) * width + x];
    if (row == y || c != p[static_cast<size_t>(row - 1) * width + x]) runs.push_back({row, 0});
    ++runs.back().second;
  }
  return runs;
}

// The first and last rows of `area` that hold a pixel unlike its top-left one.
std::pair<int, int> InkRows(const std::vector<gdi::Pixel>& p, int width, const gdi::Rect& area) {
  gdi::Pixel paper = p[static_cast<size_t>(area.top) * width + area.left];
  int first = -1, last = -1;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (p[static_cast<size_t>(y) * width + x] != paper) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return {first, last};
}

struct Measured {
  int caption = 0;    // rows of the caption's colour below the frame, at its right end
  int lineTop = 0;    // the measurement line's first row of ink, below the client area's top
  int lineRows = 0;   // its rows from the first to the last row of ink
};

TEST_F(X11Density, TheDesktopsDpiMakesTheCaptionAndTheLineLarger) {
  std::vector<Measured> seen;
  for (const char* dpi : {"96", "192"}) {
    SCOPED_TRACE(std::string("Xft.dpi: ") + dpi);
    Desktop("xrdb", {"-nocpp", "-merge", "-"}, std::string("Xft.dpi: ") + dpi + "\n");
    Launch();
    int width = 0, height = 0;
    std::vector<gdi::Pixel> p = GrabScreen(dpy_, width, height);
    gdi::Rect w = WindowRect(dpy_, main_);
    // Down the caption's right end, past the title: the frame's lines and band, the
    // caption, a line, the menu bar, a line, and the client area. The caption and the
    // menu bar are the first two runs of ten rows or more.
    std::vector<std::pair<int, int>> runs = RunsDown(p, width, height, w.right - 30, w.top);
    size_t caption = 0;
    while (caption < runs.size() && runs[caption].second < 10) ++caption;
    size_t menu = caption + 1;
    while (menu < runs.size() && runs[menu].second < 10) ++menu;
    ASSERT_LT(menu + 2, runs.size());
    Measured m;
    m.caption = runs[caption].second;
    int clientTop = runs[menu + 2].first;
    auto [first, last] = InkRows(p, width, {w.left + 20, clientTop, w.right - 20, clientTop + 200});
    ASSERT_GE(first, 0) << "no measurement line";
    m.lineTop = first - clientTop;
    m.lineRows = last - first + 1;
    seen.push_back(m);
    child_.kill();
    XSync(dpy_, False);
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].caption, 2 * seen[0].caption);
  // Glyphs are hinted at each size, so their ink may be a row more or less than twice.
  EXPECT_NEAR(seen[1].lineTop, 2 * seen[0].lineTop, 1);
  EXPECT_NEAR(seen[1].lineRows, 2 * seen[0].lineRows, 1);
}

// The pixels of `r` in a picture `width` pixels wide, row after row.
std::vector<gdi::Pixel> Crop(const std::vector<gdi::Pixel>& p, int width, const gdi::Rect& r) {
  std::vector<gdi::Pixel> out;
  for (int y = r.top; y < r.bottom; ++y)
    out.insert(out.end(), p.begin() + static_cast<long>(y) * width + r.left, p.begin() + static_cast<long>(y) * width + r.right);
  return out;
}

// The client area of the main window as the screen shows it.
std::vector<gdi::Pixel> ClientPixels(Display* dpy, unsigned long window) {
  int width = 0, height = 0;
  std::vector<gdi::Pixel> p = GrabScreen(dpy, width, height);
  gdi::Rect w = WindowRect(dpy, window);
  return Crop(p, width, examine::ClientRectFor(kMainStyle, true, w.width(), w.height()).offset(w.left, w.top));
}

TEST_F(X11Density, TheLineFollowsTheMonitorTheWindowIsMovedTo) {
  LaunchInMillimetersOnTwoMonitors();
  std::vector<gdi::Pixel> onLeft = ClientPixels(dpy_, main_);
  Xdo({"windowmove", std::to_string(main_), "460", "20"});
  std::vector<gdi::Pixel> onRight = ClientPixels(dpy_, main_);
  Xdo({"windowmove", std::to_string(main_), "20", "20"});
  std::vector<gdi::Pixel> back = ClientPixels(dpy_, main_);
  EXPECT_NE(onLeft, onRight);
  EXPECT_EQ(back, onLeft);

  // The headless screen shows the same client area on one monitor of either size.
  gdi::Rect c = examine::ClientRectFor(kMainStyle, true, 300, 200);
  for (auto [monitor, shown] : {std::pair{"0,0,400,600,100,150", &onLeft}, std::pair{"0,0,400,600,200,300", &onRight}}) {
    SCOPED_TRACE(monitor);
    support::PrivateDir dir("density");
    std::string shot = dir / "shot.png";
    process::Result r = process::Run(TAVRINEL_HEADLESS, {"--monitor", monitor, "-"},
                                     "size " + std::to_string(c.width()) + " " + std::to_string(c.height()) +
                                         "\nmenu Units\nclick Millimeters\nclick Ok\nshot " + shot + "\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int left = 0, top = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find(" at ") + 4, "%d,%d", &left, &top), 2) << r.out;
    std::vector<gdi::Pixel> p;
    int width = 0, height = 0;
    ASSERT_TRUE(harness::ReadPng(shot, p, width, height));
    std::vector<gdi::Pixel> headless = Crop(p, width, c.offset(left, top));
    EXPECT_TRUE(headless == *shown) << "the client area differs from the headless screen's";
  }
}

// The client area, once it shows `want` (a window being drawn again), else as it is
// after a while.
std::vector<gdi::Pixel> ClientPixelsOnceThey(Display* dpy, unsigned long window, const std::vector<gdi::Pixel>& want) {
  std::vector<gdi::Pixel> now;
  for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(20)))
    if ((now = ClientPixels(dpy, window)) == want) break;
  return now;
}

TEST_F(X11Density, TheLineFollowsItsMonitorRedefinedUnderIt) {
  LaunchInMillimetersOnTwoMonitors();
  std::vector<gdi::Pixel> narrow = ClientPixels(dpy_, main_);
  Xdo({"windowmove", std::to_string(main_), "460", "20"});
  std::vector<gdi::Pixel> wide = ClientPixels(dpy_, main_);
  ASSERT_NE(narrow, wide);
  Xdo({"windowmove", std::to_string(main_), "20", "20"});
  ASSERT_EQ(ClientPixelsOnceThey(dpy_, main_, narrow), narrow);
  gdi::Rect at = WindowRect(dpy_, main_);

  // A monitor is defined again as a desktop's tool does it: taken away, then given anew.
  auto redefine = [&](const char* name, const char* geometry, const char* output) {
    Desktop("xrandr", {"--delmonitor", name});
    Desktop("xrandr", {"--setmonitor", name, geometry, output});
  };
  // The left monitor, under the window, becomes as wide as the right one, and back.
  redefine("left", "400/200x600/300+0+0", "screen");
  EXPECT_EQ(ClientPixelsOnceThey(dpy_, main_, wide), wide) << "the line kept the old monitor's millimetres";
  redefine("left", "400/100x600/150+0+0", "screen");
  EXPECT_EQ(ClientPixelsOnceThey(dpy_, main_, narrow), narrow);
  // The other monitor changes: nothing for this window to follow.
  redefine("right", "400/50x600/75+400+0", "none");
  ASSERT_TRUE(WaitIdle(child_.pid()));
  EXPECT_EQ(ClientPixels(dpy_, main_), narrow);
  EXPECT_EQ(WindowRect(dpy_, main_), at) << "the window moved";
}

// A cursor theme of the test's own, "tavsizes", whose arrow comes at each of these
// sizes, each picture as wide as its size: the width the server shows is the size the
// program asked the theme for.
void MakeSizedTheme(const std::string& dir, const std::vector<int>& sizes) {
  std::string cursors = dir + "/tavsizes/cursors";
  std::filesystem::create_directories(cursors);
  XcursorImages* images = XcursorImagesCreate(static_cast<int>(sizes.size()));
  for (int size : sizes) {
    XcursorImage* image = XcursorImageCreate(size, size);
    image->size = static_cast<XcursorDim>(size);
    image->xhot = image->yhot = 0;
    for (int i = 0; i < size * size; ++i) image->pixels[i] = 0xFF000000u;
    images->images[images->nimage++] = image;
  }
  ASSERT_TRUE(XcursorFilenameSaveImages((cursors + "/default").c_str(), images));
  XcursorImagesDestroy(images);
}

TEST_F(X11Density, ThePointerIsSizedByTheDesktopOrTheDensity) {
  int event = 0, error = 0;
  if (!XFixesQueryExtension(dpy_, &event, &error)) GTEST_SKIP() << "the server has no XFixes";
  int major = 4, minor = 0;
  XFixesQueryVersion(dpy_, &major, &minor);
  support::PrivateDir dir("cursor-sizes");
  MakeSizedTheme(dir.path(), {12, 16, 21, 24, 32, 42, 48});
  struct Case {
    const char* what;
    const char* resources;
    std::vector<std::string> env;
    int size;
  };
  const Case cases[] = {
      {"nothing set: the cursor library's guess, a 48th of the 600-row screen", "", {}, 12},
      {"sixteen points at Xft.dpi 96", "Xft.dpi: 96", {}, 21},
      {"sixteen points at Xft.dpi 192", "Xft.dpi: 192", {}, 42},
      {"TAVRINEL_DPI alone", "", {"TAVRINEL_DPI=192"}, 42},
      {"TAVRINEL_DPI over Xft.dpi", "Xft.dpi: 96", {"TAVRINEL_DPI=192"}, 42},
      {"the desktop's Xcursor.size over the density", "Xft.dpi: 192\nXcursor.size: 24", {"TAVRINEL_DPI=192"}, 24},
      {"XCURSOR_SIZE over Xcursor.size", "Xcursor.size: 24", {"XCURSOR_SIZE=32"}, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desktop("xrdb", {"-nocpp", "-load", "-"}, std::string(c.resources) + "\n");
    // Only what the case sets: the test's own environment may hold either variable.
    std::vector<std::string> env = {"XCURSOR_PATH=" + dir.path(), "XCURSOR_THEME=tavsizes", "TAVRINEL_DPI",
                                    "XCURSOR_SIZE"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    Launch(env);
    gdi::Rect r = WindowRect(dpy_, main_);
    // From off the window onto its client area (a move to where the pointer is already
    // would not be one).
    Xdo({"mousemove", "1", "1"});
    Xdo({"mousemove", std::to_string(r.left + r.width() / 2), std::to_string(r.bottom - 20)});
    int width = 0;
    std::string name;
    for (int i = 0; i < 100 && name != "default"; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      if (XFixesCursorImage* image = XFixesGetCursorImage(dpy_)) {
        name = image->name ? image->name : "";
        width = image->width;
        XFree(image);
      }
    }
    EXPECT_EQ(name, "default");
    EXPECT_EQ(width, c.size);
    child_.kill();
    XSync(dpy_, False);
  }
}

}  // namespace
}  // namespace x11test
