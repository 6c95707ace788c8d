// tavrinel, the program on the X11 screen, as a user meets it: under an Xvfb server of
// the test's own, driven by xdotool, and compared pixel for pixel with the headless
// screen playing the same scenario.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/support/error_line.h"
#include "tests/support/png_read.h"
#include "tests/support/scenario.h"
#include "platform/screen/headless/headless_screen.h"
#include "tests/x11/x11_support.h"
#include "tests/x11/xvfb_test.h"

#include <X11/Xlib.h>

namespace x11test {
namespace {

using scenario::Action;
using scenario::AppendXdotoolInput;
using scenario::Checkpoint;
using scenario::MiddleOfMainWindow;
using scenario::RecordHeadless;
using scenario::Recording;

const char kTitle[] = "Tavrinel is the Window?";

class X11Program : public XvfbTest {
 protected:
  void TearDown() override { child_.kill(); }

  bool Launch() {
    child_ = process::Child({TAVRINEL_X11}, {.env = {"DISPLAY=" + xvfb_.display()}, .output = process::Stream::Null});
    main_ = WaitForWindow(dpy_, child_.pid(), kTitle);
    return main_ != 0 && WaitIdle(child_.pid());
  }

  // Plays a recording on the X11 program, checking the screen at each checkpoint.
  void Play(const Recording& rec) {
    const std::vector<Action>& acts = rec.actions;
    for (size_t i = 0; i < acts.size();) {
      const Action& a = acts[i];
      std::vector<std::string> args;
      if (a.type == Action::Type::Check) {
        ExpectScreen(rec.checkpoints[a.checkpoint], a.checkpoint);
        ++i;
        continue;
      }
      if (a.type == Action::Type::Resize) {
        args = {"windowsize", std::to_string(main_), std::to_string(a.rect.width()), std::to_string(a.rect.height())};
        ++i;
      } else {
        ASSERT_NO_FATAL_FAILURE(AppendXdotoolInput(acts, i, args));
      }
      ASSERT_EQ(Xdotool(xvfb_.display(), args), 0);
      XSync(dpy_, False);
      WaitIdle(child_.pid());
    }
  }

  void ExpectScreen(const Checkpoint& c, size_t index) {
    SCOPED_TRACE("checkpoint " + std::to_string(index) + " (" + c.printed + ")");
    int w = 0, h = 0;
    std::vector<gdi::Pixel> shown;
    long differ = 0;
    int fx = -1, fy = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
      shown = GrabScreen(dpy_, w, h);
      ASSERT_EQ(shown.size(), c.picture.size());
      differ = 0;
      for (const gdi::Rect& r : c.windows)
        for (int y = r.top; y < r.bottom; ++y)
          for (int x = r.left; x < r.right; ++x) {
            size_t k = static_cast<size_t>(y) * w + x;
            if (shown[k] != c.picture[k] && differ++ == 0) {
              fx = x;
              fy = y;
            }
          }
      if (differ == 0) break;
      WaitIdle(child_.pid(), 50);
    }
    if (differ) {
      std::string base = std::string("x11-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                         std::to_string(index);
      screen::WritePng(base + "-x11.png", shown, w, h);
      screen::WritePng(base + "-headless.png", c.picture, w, h);
      ADD_FAILURE() << differ << " pixels differ from the headless screen, the first at " << fx << "," << fy << " (see "
                    << base << "-*.png)";
    }
    // What the window system made of them: pop-up menus outside the window manager's
    // care, dialogs transient for the main window.
    bool overrideSeen = false, transientSeen = false;
    for (unsigned long win : WindowsOf(dpy_, child_.pid())) {
      overrideSeen |= OverrideRedirect(dpy_, win);
      transientSeen |= TransientFor(dpy_, win) == main_ && !OverrideRedirect(dpy_, win);
    }
    EXPECT_EQ(overrideSeen, c.menuOpen);
    EXPECT_EQ(transientSeen, c.dialogOpen);
  }

  // Records `script` headless on a screen like the server's, then plays it here; the
  // runner's end closes the program through its system menu.
  void PlayScenario(const std::string& script, Recording* out = nullptr) {
    Recording rec = RecordHeadless(script, DisplayWidth(dpy_, 0), DisplayHeight(dpy_, 0), DisplayWidthMM(dpy_, 0),
                                   DisplayHeightMM(dpy_, 0));
    if (rec.errors) GTEST_SKIP() << "the headless runner cannot play this yet: " << rec.err;
    ASSERT_EQ(rec.exitCode, 0);
    ASSERT_FALSE(rec.checkpoints.empty());
    ASSERT_TRUE(Launch());
    Play(rec);
    ASSERT_TRUE(child_.wait(5000)) << "still running after the system menu's Close";
    EXPECT_EQ(child_.status(), 0);
    EXPECT_EQ(child_.err(), "");
    if (out) *out = std::move(rec);
  }

  process::Child child_;
  unsigned long main_ = 0;
};

TEST_F(X11Program, OpensItsWindowWithTheDesktopsConventions) {
  ASSERT_TRUE(Launch());
  std::string found;
  ASSERT_EQ(Xdotool(xvfb_.display(), {"search", "--name", kTitle}, &found), 0);
  EXPECT_EQ(found, std::to_string(main_) + "\n");

  EXPECT_EQ(TextProperty(dpy_, main_, "WM_CLASS"), std::string("tavrinel\0tavrinel\0", 18));
  EXPECT_EQ(TextProperty(dpy_, main_, "_NET_WM_NAME"), kTitle);
  EXPECT_EQ(CardinalProperty(dpy_, main_, "_NET_WM_PID"), std::vector<long>{child_.pid()});
  std::vector<long> motif = CardinalProperty(dpy_, main_, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
  ASSERT_EQ(motif.size(), 5u);
  EXPECT_TRUE(motif[0] & 2) << "decorations given";
  EXPECT_EQ(motif[2], 0) << "no decorations";
  // The icon in every size a task bar asks for.
  std::vector<long> icon = CardinalProperty(dpy_, main_, "_NET_WM_ICON");
  std::vector<long> sizes;
  for (size_t at = 0; at + 2 <= icon.size(); at += 2 + static_cast<size_t>(icon[at] * icon[at + 1]))
    sizes.push_back(icon[at] == icon[at + 1] ? icon[at] : -1);
  EXPECT_EQ(sizes, (std::vector<long>{16, 32, 48, 64, 128, 256}));
  std::vector<long> protocols = CardinalProperty(dpy_, main_, "WM_PROTOCOLS", "ATOM");
  EXPECT_NE(
      std::find(protocols.begin(), protocols.end(), static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False))),
      protocols.end());
  EXPECT_FALSE(OverrideRedirect(dpy_, main_));
}

// On an X display the Wayland screen, a module of its own, is never loaded, nor the
// libraries it needs; nor is the C++ library, where the build leaves it out
// (cmake/cxx_runtime.cmake).
TEST_F(X11Program, LoadsNeitherWaylandNorTheCxxLibrary) {
  ASSERT_TRUE(Launch());
  std::vector<const char*> unwanted = {"tavrinel-wayland", "libwayland", "libxkbcommon", "libffi"};
#ifdef TAVRINEL_PROGRAM_WITHOUT_CXX_LIBRARY
  unwanted.insert(unwanted.end(), {"libstdc++", "libgcc_s"});
#endif
  std::ifstream maps("/proc/" + std::to_string(child_.pid()) + "/maps");
  std::string line;
  for (int lines = 0; std::getline(maps, line); ++lines) {
    for (const char* name : unwanted) EXPECT_EQ(line.find(name), std::string::npos) << line;
    ASSERT_LT(lines, 100000);
  }
}

// The host's two ways of ending the program: its close request, and Alt+F4 typed.
TEST_F(X11Program, EndsWithZeroWhenTheHostClosesIt) {
  for (bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Alt+F4" : "WM_DELETE_WINDOW");
    ASSERT_TRUE(Launch());
    if (byKey) ASSERT_EQ(Xdotool(xvfb_.display(), {"key", "alt+F4"}), 0);
    else SendDeleteWindow(dpy_, main_);
    ASSERT_TRUE(child_.wait(5000));
    EXPECT_EQ(child_.status(), 0);
    EXPECT_EQ(child_.err(), "");
  }
}

TEST_F(X11Program, EndsWithOneLineWhenTheServerGoes) {
  ASSERT_TRUE(Launch());
  xvfb_.stop();
  ASSERT_TRUE(child_.wait(2000)) << "still running without its X server";
  EXPECT_NE(child_.status(), 0);
  EXPECT_TRUE(support::IsOneErrorLine(child_.err()));
}

TEST(X11ProgramWithoutServer, SaysInOneLineThatThereIsNoDisplay) {
  // No DISPLAY at all, and one where nothing listens.
  for (const char* env : {"DISPLAY", "DISPLAY=:32000"}) {
    SCOPED_TRACE(env);
    process::Child c({TAVRINEL_X11}, {.env = {env}, .output = process::Stream::Null});
    ASSERT_TRUE(c.wait(5000));
    EXPECT_EQ(c.status(), 3);
    EXPECT_TRUE(support::IsOneErrorLine(c.err()));
  }
}

// The size the host gives the window is the size the program reports, also when the
// window reaches past the screen; closed through the system menu.
TEST_F(X11Program, ShowsWhatTheHeadlessScreenShowsAsItIsSized) {
  PlayScenario(
      "print\n"
      "size 300 200\n"
      "print\n"
      "size 1000 800\n"
      "print\n");
}

// After resizes, larger, smaller and back, the window shows exactly the golden picture
// of its size: what the server fills and what is sent as pixels, together.
TEST_F(X11Program, AfterResizesTheWindowShowsItsGoldenPicture) {
  std::vector<gdi::Pixel> golden;
  int gw = 0, gh = 0;
  ASSERT_TRUE(harness::ReadPng(std::string(TAVRINEL_GOLDEN_DIR) + "/main_black_on_white.png", golden, gw, gh));
  // The window in the golden picture: what is not the headless desktop's grey.
  gdi::Rect g;
  for (int y = 0; y < gh; ++y)
    for (int x = 0; x < gw; ++x)
      if (golden[static_cast<size_t>(y) * gw + x] != 0x808080) g = g.unite({x, y, x + 1, y + 1});
  ASSERT_FALSE(g.empty());
  ASSERT_TRUE(Launch());
  const std::pair<int, int> sizes[] = {{g.width() + 200, g.height() + 150}, {g.width() - 20, g.height() - 10},
                                       {g.width(), g.height()}};
  for (const auto& [width, height] : sizes) {
    ASSERT_EQ(Xdotool(xvfb_.display(), {"windowsize", std::to_string(main_), std::to_string(width), std::to_string(height)}), 0);
    XSync(dpy_, False);
    WaitIdle(child_.pid());
  }
  long differ = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int w = 0, h = 0;
    std::vector<gdi::Pixel> shown = GrabScreen(dpy_, w, h);
    const gdi::Rect at = WindowRect(dpy_, main_);
    ASSERT_EQ(at.width(), g.width());
    ASSERT_EQ(at.height(), g.height());
    ASSERT_EQ(at.intersect({0, 0, w, h}), at) << "the window is not wholly on the screen";
    differ = 0;
    for (int y = 0; y < g.height(); ++y)
      for (int x = 0; x < g.width(); ++x)
        differ += shown[static_cast<size_t>(at.top + y) * w + at.left + x] !=
                  golden[static_cast<size_t>(g.top + y) * gw + g.left + x];
    if (differ == 0) break;
    WaitIdle(child_.pid(), 50);
  }
  EXPECT_EQ(differ, 0) << "pixels of the window differ from the golden picture";
}

// 60 pixels wide, the menu bar on two lines: a click on "Units" opens the Units dialog.
TEST_F(X11Program, UnitsOpensItsDialogInANarrowWindow) {
  Recording rec;
  PlayScenario("size 52 100\nprint\nmenu Units\nprint\nclick Cancel\nprint\n", &rec);
  if (HasFailure() || IsSkipped()) return;
  ASSERT_EQ(rec.checkpoints.size(), 3u);
  EXPECT_EQ(rec.checkpoints[0].windows.front().width(), 60);
  EXPECT_TRUE(rec.checkpoints[1].dialogOpen);
}

TEST_F(X11Program, MenusAndDialogsLookAsHeadless) {
  Recording rec;
  PlayScenario(
      "menu Colors\n"
      "print\n"
      "key Escape\n"
      "key Escape\n"
      "menu Units\n"
      "click Inches\n"
      "print\n"
      "click Ok\n"
      "print\n"
      "menu Colors \"White on Black\"\n"
      "print\n"
      "sysmenu About...\n"
      "print\n"
      "click Ok\n"
      "print\n",
      &rec);
  if (HasFailure() || IsSkipped()) return;
  // After "White on Black" the client area is black: the middle of the main window in
  // the picture that the X screen matched.
  ASSERT_GE(rec.checkpoints.size(), 4u);
  EXPECT_EQ(MiddleOfMainWindow(rec.checkpoints[3], DisplayWidth(dpy_, 0)), 0u);
}

}  // namespace
}  // namespace x11test
