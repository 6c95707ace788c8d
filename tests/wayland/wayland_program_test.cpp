// tavrinel on a Wayland compositor, as a user meets it: under a weston of the test's
// own, driven by xdotool through weston's X11 backend, and compared pixel for pixel
// with the headless screen playing the same scenario. Weston places the windows where
// it likes, so each window is found in weston's picture by its pixels.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

#include "platform/screen/headless/headless_screen.h"
#include "platform/screen/wayland/wayland_screen.h"
#include "platform/examine.h"
#include "tests/support/error_line.h"
#include "tests/support/png_read.h"
#include "tests/support/private_dir.h"
#include "tests/support/scenario.h"
#include "tests/wayland/wayland_support.h"

namespace wltest {
namespace {

using scenario::Action;
using scenario::Checkpoint;
using scenario::Recording;

// The smallest rectangle holding every pixel of `colour`.
gdi::Rect Coloured(const std::vector<gdi::Pixel>& p, int w, int h, gdi::Pixel colour) {
  gdi::Rect r;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (p[static_cast<size_t>(y) * w + x] == colour) r = r.unite({x, y, x + 1, y + 1});
  return r;
}

class WaylandProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x11test::HaveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    std::string why;
    if (!weston_.start(why, options_)) GTEST_SKIP() << why;
  }
  void TearDown() override { child_.kill(); }

  std::vector<std::string> Env(std::vector<std::string> more = {}) {
    std::vector<std::string> env = weston_.clientEnv();
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }

  int Xdotool(const std::vector<std::string>& args) { return x11test::Xdotool(weston_.xDisplay(), args); }

  // The pointer to where it waits while the picture is looked at.
  void Park() {
    pointerX_ = weston_.parkX();
    pointerY_ = weston_.parkY();
    Xdotool({"mousemove", std::to_string(pointerX_), std::to_string(pointerY_)});
  }

  // Starts the program and waits until it shows something and waits for input.
  bool Launch(std::vector<std::string> env = {}) {
    Park();
    if (options_.desktop == Desktop::Mutter) {
      // mutter draws its own background, a gradient, and its pointer: the desktop as it
      // is before the program comes is what our windows are told apart from.
      x11test::WaitIdle(weston_.pid());
      desktop_ = weston_.grab();
    }
    child_ = process::Child({TAVRINEL_X11}, {.env = Env(env), .output = process::Stream::Null});
    for (int i = 0; i < 100; ++i) {
      if (child_.wait(50)) return false;
      if (!ShownIn(weston_.grab()).empty()) break;
    }
    // Once shown, until the compositor's picture is still (mutter zooms a new window in).
    std::vector<gdi::Pixel> last = weston_.grab();
    for (int i = 0; i < 60; ++i) {
      if (child_.wait(50)) return false;
      std::vector<gdi::Pixel> now = weston_.grab();
      if (now == last) {
        // And until its caption says it has the keyboard, so that the first key goes to it.
        ComingActiveCaption();
        return !ShownIn(weston_.grab()).empty();
      }
      last = std::move(now);
    }
    return false;
  }

  // A drag with the left button from (x, y) by (dx, dy), in a few steps, each heard by
  // the program and the compositor before the next: the press has the program ask the
  // compositor to move or size the window, and a motion the compositor takes before
  // that request moves nothing.
  void Drag(int x, int y, int dx, int dy) {
    ASSERT_EQ(Xdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"}), 0);
    x11test::WaitIdle(child_.pid());
    x11test::WaitIdle(weston_.pid());
    for (int step = 1; step <= 4; ++step) {
      ASSERT_EQ(Xdotool({"mousemove", std::to_string(x + dx * step / 4), std::to_string(y + dy * step / 4)}), 0);
      x11test::WaitIdle(child_.pid());
      x11test::WaitIdle(weston_.pid());
    }
    ASSERT_EQ(Xdotool({"mouseup", "1"}), 0);
    Park();
    x11test::WaitIdle(child_.pid());
    x11test::WaitIdle(weston_.pid());
  }

  // One key (xdotool's name for it), then until the compositor shows what it changed: a
  // menu opened, an item lit, a dialog come or gone. A key sent before that may go to
  // the window that had the keyboard before.
  void KeyAndAwait(const std::string& key) { SendAndAwait({"key", key}, true, {}); }

  // The active caption's pixels in the compositor's picture.
  gdi::Rect ActiveCaption() {
    const COLORREF c = examine::CaptionColor(true);
    return Coloured(weston_.grab(), weston_.width(), weston_.height(), (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
  }
  // The same once a window has come with one: mutter shows a new window at its next
  // frame, which may come after both it and the program have gone idle.
  gdi::Rect ComingActiveCaption() {
    gdi::Rect caption = ActiveCaption();
    for (int i = 0; i < 100 && caption.empty(); ++i) {
      x11test::WaitIdle(weston_.pid(), 50);
      caption = ActiveCaption();
    }
    return caption;
  }

  // Whether `a` and `b` are clearly different colours: the gradient's pixels shift
  // slightly from one of mutter's pictures to the next.
  static bool Unlike(gdi::Pixel a, gdi::Pixel b) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 32) return true;
    return false;
  }
  // The smallest rectangle of `picture` that holds all that is not the desktop. mutter's
  // parked pointer is left out: the desktop may have been taken before mutter drew it.
  gdi::Rect ShownIn(const std::vector<gdi::Pixel>& picture) const {
    if (desktop_.empty()) return Shown(picture, weston_.width(), weston_.height(), weston_.background());
    const gdi::Rect parked = PointerBox(weston_.parkX(), weston_.parkY());
    gdi::Rect r;
    for (int y = 0; y < weston_.height(); ++y)
      for (int x = 0; x < weston_.width(); ++x) {
        const size_t at = static_cast<size_t>(y) * weston_.width() + x;
        if (Unlike(picture[at], desktop_[at]) && !parked.contains(x, y)) r = r.unite({x, y, x + 1, y + 1});
      }
    return r;
  }

  // The screen's metrics as the program sees them on this weston, for the headless side.
  screen::Metrics OutputMetrics() {
    setenv("XDG_RUNTIME_DIR", weston_.runtimeDir().c_str(), 1);
    std::string error;
    auto s = screen::WaylandScreen::Open(weston_.socket().c_str(), error);
    if (!s) return {};
    return s->metricsAt({});
  }

  // Finds every window of the checkpoint in weston's picture, at most a few seconds.
  bool Locate(const Checkpoint& c, std::vector<gdi::Pixel>& shown) {
    int w = weston_.width(), h = weston_.height();
    Park();
    for (int attempt = 0; attempt < 60; ++attempt) {
      shown = weston_.grab();
      // Top to bottom: what a window above covers, here or there, is not compared.
      placed_.assign(c.windows.size(), Placed{});
      bool all = true;
      for (size_t i = c.windows.size(); i-- > 0 && all;) {
        const gdi::Rect& r = c.windows[i];
        std::vector<gdi::Rect> inPatch, onScreen;
        for (size_t k = i + 1; k < c.windows.size(); ++k) {
          inPatch.push_back(c.windows[k].offset(-r.left, -r.top));
          onScreen.push_back(c.windows[k].offset(placed_[k].dx, placed_[k].dy));
        }
        int x = 0, y = 0;
        all = FindPatch(shown, w, h, Cut(c.picture, headWidth_, r), r.width(), r.height(), inPatch, onScreen, x, y);
        placed_[i] = {r, x - r.left, y - r.top};
        if (!all) missing_ = i;
      }
      if (all) return true;
      x11test::WaitIdle(child_.pid(), 100);
    }
    return false;
  }

  // A file name of this test's own, for a picture it leaves beside itself:
  // wayland-<test>-<what>.
  static std::string OwnFileName(const std::string& what) {
    std::string name =
        std::string("wayland-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + what;
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
  }

  void ExpectScreen(const Checkpoint& c, size_t index) {
    SCOPED_TRACE("checkpoint " + std::to_string(index) + " (" + c.printed + ")");
    std::vector<gdi::Pixel> shown;
    if (!compare_) {
      // Kept to be measured: the pointer parked, the compositor's picture of what the
      // program drew, once it holds still and, where the headless picture changed
      // since the last checkpoint, has changed too.
      Park();
      const bool changes = !shots_.empty() && c.picture != lastHeadless_;
      std::vector<gdi::Pixel> last;
      for (int attempt = 0; attempt < 60; ++attempt) {
        x11test::WaitIdle(child_.pid(), 100);
        x11test::WaitIdle(weston_.pid(), 100);
        std::vector<gdi::Pixel> now = weston_.grab();
        const bool still = now == last;
        last = std::move(now);
        if (still && (!changes || last != shots_.back())) break;
      }
      shots_.push_back(std::move(last));
      lastHeadless_ = c.picture;
      return;
    }
    if (!Locate(c, shown)) {
      const std::string base = OwnFileName(std::to_string(index));
      screen::WritePng(base + "-weston.png", shown, weston_.width(), weston_.height());
      screen::WritePng(base + "-headless.png", c.picture, headWidth_, headHeight_);
      const gdi::Rect& r = c.windows[missing_];
      ADD_FAILURE() << "weston does not show our windows as the headless screen does: window " << missing_ << " ("
                    << r.left << "," << r.top << " " << r.width() << "x" << r.height() << ") is nowhere (see " << base
                    << "-*.png)";
    }
  }

  // A point of the headless screen where weston shows it: by the window it lies in.
  // Where the compositor's picture shows it in logical pixels (mutter's), the point is
  // as far from the window's corner in those.
  void ToWeston(int& x, int& y) const {
    auto place = [&](const Placed& p) {
      x = p.rect.left + p.dx + static_cast<int>(std::lround((x - p.rect.left) * toPicture_));
      y = p.rect.top + p.dy + static_cast<int>(std::lround((y - p.rect.top) * toPicture_));
    };
    for (auto it = placed_.rbegin(); it != placed_.rend(); ++it)
      if (it->rect.contains(x, y)) return place(*it);
    // Not in a window seen yet (a menu opened by the same click): placed against the main window.
    if (!placed_.empty()) place(placed_.front());
  }

  // The recording's actions before `end` (all of them: to the end of the scenario,
  // which closes the program).
  void Play(const Recording& rec, size_t end = SIZE_MAX) {
    const std::vector<Action> acts(rec.actions.begin(), rec.actions.begin() + std::min(end, rec.actions.size()));
    for (size_t i = 0; i < acts.size();) {
      const Action& a = acts[i];
      std::vector<std::string> args;
      if (a.type == Action::Type::Check) {
        ExpectScreen(rec.checkpoints[a.checkpoint], a.checkpoint);
        ++i;
        continue;
      }
      ASSERT_NE(a.type, Action::Type::Resize) << "a Wayland client is not sized from outside";
      const size_t first = i;
      ASSERT_NO_FATAL_FAILURE(scenario::AppendXdotoolInput(acts, i, args, [this](int& x, int& y) { ToWeston(x, y); }));
      const bool changes =
          std::any_of(acts.begin() + first, acts.begin() + i, [](const Action& k) { return k.changesPicture; });
      const int fromX = pointerX_, fromY = pointerY_;
      for (size_t k = 0; k + 2 < args.size(); ++k)
        if (args[k] == "mousemove") {
          pointerX_ = std::stoi(args[k + 1]);
          pointerY_ = std::stoi(args[k + 2]);
        }
      ASSERT_NO_FATAL_FAILURE(SendAndAwait(args, changes, {PointerBox(fromX, fromY), PointerBox(pointerX_, pointerY_)}));
    }
  }

  // xdotool's `args`, then until the program and the compositor have handled them and,
  // where they change the picture, the compositor shows what they changed (a menu
  // opened, say, shown before the next click goes to it).
  void SendAndAwait(const std::vector<std::string>& args, bool changes, std::initializer_list<gdi::Rect> pointer) {
    const std::vector<gdi::Pixel> before = changes ? weston_.grab() : std::vector<gdi::Pixel>{};
    ASSERT_EQ(Xdotool(args), 0);
    x11test::WaitIdle(child_.pid());
    x11test::WaitIdle(weston_.pid());
    if (changes) AwaitChange(before, pointer);
  }

  // Where the compositor may draw its pointer, when at x, y.
  static gdi::Rect PointerBox(int x, int y) { return {x - 32, y - 32, x + 64, y + 64}; }

  // Whether two of the compositor's pictures clearly differ somewhere outside `pointer`
  // (where it may have drawn its pointer) and the parked pointer's corner.
  bool Differs(const std::vector<gdi::Pixel>& a, const std::vector<gdi::Pixel>& b,
               std::initializer_list<gdi::Rect> pointer = {}) const {
    const int w = weston_.width(), h = weston_.height();
    if (a.size() != b.size() || a.size() != static_cast<size_t>(w) * h) return false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t at = static_cast<size_t>(y) * w + x;
        if (!Unlike(a[at], b[at]) || kPointerCorner.contains(x, y)) continue;
        if (std::none_of(pointer.begin(), pointer.end(), [&](const gdi::Rect& r) { return r.contains(x, y); }))
          return true;
      }
    return false;
  }

  // Until the compositor's picture differs from `before` outside `pointer` and then
  // holds still: the program's idleness and the compositor's say only that both have
  // handled what they were sent, not that the compositor has shown it; a compositor
  // that places its surfaces when it next draws (mutter) gives the next click to what
  // was under it before. A few seconds at most; the checkpoints tell what is wrong.
  void AwaitChange(const std::vector<gdi::Pixel>& before, std::initializer_list<gdi::Rect> pointer) {
    std::vector<gdi::Pixel> last;
    bool changed = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::vector<gdi::Pixel> now = weston_.grab();
      if (changed && now == last) return;
      changed = changed || Differs(now, before, pointer);
      last = std::move(now);
      x11test::WaitIdle(child_.pid(), 100);
      x11test::WaitIdle(weston_.pid(), 100);
    }
  }

  void PlayScenario(const std::string& script, Recording* out = nullptr) {
    screen::Metrics m = OutputMetrics();
    const int dpi = options_.desktop == Desktop::Weston ? 96 * options_.scale : 96 * options_.scale120 / 120;
    // The output's own pixels (mutter's picture shows logical ones).
    headWidth_ = m.widthPixels > 0 ? m.widthPixels : weston_.width();
    headHeight_ = m.heightPixels > 0 ? m.heightPixels : weston_.height();
    Recording rec = scenario::RecordHeadless(script, headWidth_, headHeight_, m.widthMm, m.heightMm, dpi);
    if (rec.errors) GTEST_SKIP() << "the headless runner cannot play this yet: " << rec.err;
    ASSERT_EQ(rec.exitCode, 0);
    ASSERT_FALSE(rec.checkpoints.empty());
    ASSERT_TRUE(Launch()) << child_.err();
    // The main window, alone at first, is where weston shows anything at all.
    gdi::Rect main = rec.checkpoints.front().windows.front();
    gdi::Rect shown = ShownIn(weston_.grab());
    placed_ = {{main, shown.left - main.left, shown.top - main.top}};
    Play(rec);
    if (!child_.wait(5000)) {
      const std::string file = OwnFileName("still-running.png");
      screen::WritePng(file, weston_.grab(), weston_.width(), weston_.height());
      FAIL() << "still running after the system menu's Close (the compositor's picture: " << file << ")";
    }
    EXPECT_EQ(child_.status(), 0);
    EXPECT_EQ(child_.err(), "");
    if (out) *out = std::move(rec);
  }

  struct Placed {
    gdi::Rect rect;  // on the headless screen
    int dx, dy;      // weston's picture shows it this far away
  };

  WestonOptions options_;
  Weston weston_;
  process::Child child_;
  std::vector<Placed> placed_;
  size_t missing_ = 0;  // the last window Locate looked for in vain
  int pointerX_ = -100, pointerY_ = -100;  // where Play last moved the pointer
  // Whether checkpoints compare the picture with the headless one; if not, each one's
  // picture is kept in shots_.
  bool compare_ = true;
  std::vector<std::vector<gdi::Pixel>> shots_;
  std::vector<gdi::Pixel> lastHeadless_;  // the last checkpoint's headless picture
  // The compositor's picture's pixels for each of ours (mutter's logical ones).
  double toPicture_ = 1.0;
  int headWidth_ = 640, headHeight_ = 480;  // the headless screen's size
  std::vector<gdi::Pixel> desktop_;  // the picture before the program came, where it has no one colour
};

// The window with its caption and line, as the headless screen draws it; the end of
// the scenario closes it through the system menu.
TEST_F(WaylandProgram, ShowsWhatTheHeadlessScreenShows) { PlayScenario("print\n"); }

TEST_F(WaylandProgram, MenusAndDialogsLookAsHeadless) {
  Recording rec;
  PlayScenario(
      "menu Colors\n"
      "print\n"
      "key Escape\n"
      "key Escape\n"
      "menu Colors \"White on Black\"\n"
      "print\n"
      "menu Units\n"
      "print\n"
      "click Inches\n"
      "click Ok\n"
      "print\n"
      "sysmenu About...\n"
      "print\n"
      "click Ok\n"
      "print\n",
      &rec);
  if (HasFailure() || IsSkipped()) return;
  ASSERT_GE(rec.checkpoints.size(), 5u);
  // After "White on Black" the middle of the client area is black; after Inches the
  // line is in inches.
  EXPECT_EQ(scenario::MiddleOfMainWindow(rec.checkpoints[1], weston_.width()), 0u);
  EXPECT_NE(rec.checkpoints[3].printed.find("inches"), std::string::npos) << rec.checkpoints[3].printed;
}

TEST_F(WaylandProgram, EndsWithZeroOnAltF4) {
  ASSERT_TRUE(Launch()) << child_.err();
  ASSERT_EQ(Xdotool({"key", "alt+F4"}), 0);
  ASSERT_TRUE(child_.wait(5000));
  EXPECT_EQ(child_.status(), 0);
  EXPECT_EQ(child_.err(), "");
}

// A menu opened by a key stays open when keys have come up before the program asked
// the compositor for the menu's grab: the program held stopped while Alt+Space reaches
// it, as on a loaded machine, with Space up last, or with Alt up while Space is held.
// On each compositor, each with its own rule for the serials it grants a grab for.
class WaylandQuickKey : public WaylandProgram, public ::testing::WithParamInterface<Desktop> {
 protected:
  WaylandQuickKey() { options_.desktop = GetParam(); }
};

TEST_P(WaylandQuickKey, AMenuOpenedByAQuickKeyStaysOpen) {
  struct Case {
    const char* name;
    std::vector<std::string> whileHeld, after;  // xdotool's arguments
  };
  const std::vector<Case> cases = {
      {"Space up last", {"key", "alt+space"}, {}},
      {"Alt up first", {"keydown", "Alt_L", "keydown", "space", "keyup", "Alt_L"}, {"keyup", "space"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Launch()) << child_.err();
    const std::vector<gdi::Pixel> before = weston_.grab();
    kill(child_.pid(), SIGSTOP);
    ASSERT_EQ(Xdotool(c.whileHeld), 0);
    x11test::WaitIdle(weston_.pid());
    kill(child_.pid(), SIGCONT);
    x11test::WaitIdle(child_.pid());
    AwaitChange(before, {});
    if (!c.after.empty()) {
      ASSERT_EQ(Xdotool(c.after), 0);
    }
    // Long enough for a dismissal to have come and been drawn.
    x11test::WaitIdle(child_.pid(), 300);
    x11test::WaitIdle(weston_.pid(), 300);
    EXPECT_TRUE(Differs(weston_.grab(), before)) << "the menu did not stay open";
    // Out of the menu, then out of the menu bar, and closed.
    ASSERT_EQ(Xdotool({"key", "Escape", "Escape", "alt+F4"}), 0);
    ASSERT_TRUE(child_.wait(5000));
    EXPECT_EQ(child_.status(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandQuickKey,
                         ::testing::Values(Desktop::Weston, Desktop::Mutter, Desktop::KWin),
                         [](const ::testing::TestParamInfo<Desktop>& i) {
                           return std::string(i.param == Desktop::Weston  ? "Weston"
                                              : i.param == Desktop::Mutter ? "Mutter"
                                                                           : "KWin");
                         });

// Asked to end from outside, the program ends as a close would: the open About box
// cancelled, the main window closed, status 0.
TEST_F(WaylandProgram, EndsWithZeroOnSigterm) {
  ASSERT_TRUE(Launch()) << child_.err();
  for (const char* key : {"alt+space", "Up", "Return"}) ASSERT_NO_FATAL_FAILURE(KeyAndAwait(key));  // the About box
  kill(child_.pid(), SIGTERM);
  ASSERT_TRUE(child_.wait(5000)) << "still running";
  EXPECT_EQ(child_.status(), 0);
  EXPECT_EQ(child_.err(), "");
}

// On a compositor the X11 screen, a module of its own, is never loaded, nor the
// libraries it needs.
// The lines of the process's maps that name any of `names`.
std::vector<std::string> MappedOf(pid_t pid, std::initializer_list<const char*> names) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> found;
  std::string line;
  int lines = 0;
  for (; std::getline(maps, line); ++lines) {
    for (const char* name : names)
      if (line.find(name) != std::string::npos) found.push_back(line);
    if (lines > 100000) break;
  }
  EXPECT_GT(lines, 0);
  return found;
}

TEST_F(WaylandProgram, LoadsNoX11Library) {
  ASSERT_TRUE(Launch()) << child_.err();
  for (const std::string& line :
       MappedOf(child_.pid(), {"tavrinel-x11", "libX11", "libxcb", "libXcursor", "libXau", "libXdmcp"}))
    ADD_FAILURE() << line;
}

// The first frame needs no pointer shape, no keymap and no libm: the cursor library
// comes with the pointer, onto the window. (A program built with the sanitizers maps
// libm for their runtime and the C++ library's, whatever the screen needs.)
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kMathLibrary = nullptr;
#else
constexpr const char* kMathLibrary = "/libm.so";
#endif
TEST_F(WaylandProgram, FirstFrameMapsNoCursorKeymapOrMathLibrary) {
  ASSERT_TRUE(Launch()) << child_.err();
  for (const std::string& line : MappedOf(child_.pid(), {"libwayland-cursor", "libxkbcommon"}))
    ADD_FAILURE() << line;
  if (kMathLibrary)
    for (const std::string& line : MappedOf(child_.pid(), {kMathLibrary})) ADD_FAILURE() << line;
  gdi::Rect shown = Shown(weston_.grab(), weston_.width(), weston_.height(), weston_.background());
  ASSERT_FALSE(shown.empty());
  ASSERT_EQ(Xdotool({"mousemove", std::to_string((shown.left + shown.right) / 2),
                     std::to_string((shown.top + shown.bottom) / 2)}),
            0);
  bool loaded = false;
  for (int i = 0; i < 50 && !loaded; ++i) {
    x11test::WaitIdle(child_.pid(), 100);
    loaded = !MappedOf(child_.pid(), {"libwayland-cursor"}).empty();
  }
  EXPECT_TRUE(loaded);
}

// A drag of the frame's corner is the compositor's resize: the window follows it, and
// shows what the headless screen shows at that size.
TEST_F(WaylandProgram, FrameDragResizesAndTheLineFollows) {
  ASSERT_TRUE(Launch()) << child_.err();
  gdi::Rect before = Shown(weston_.grab(), weston_.width(), weston_.height(), weston_.background());
  ASSERT_FALSE(before.empty());
  int x = before.right - 2, y = before.bottom - 2;
  ASSERT_NO_FATAL_FAILURE(Drag(x, y, -120, -80));
  gdi::Rect after;
  for (int i = 0; i < 60; ++i) {
    x11test::WaitIdle(child_.pid(), 100);
    after = Shown(weston_.grab(), weston_.width(), weston_.height(), weston_.background());
    if (after.width() == before.width() - 120 && after.height() == before.height() - 80) break;
  }
  EXPECT_EQ(after.width(), before.width() - 120);
  EXPECT_EQ(after.height(), before.height() - 80);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);

  // The same size headless, and the pixels compared.
  screen::Metrics m = OutputMetrics();
  gdi::Rect client = examine::ClientRectFor(0xCC0000, true, after.width(), after.height());
  Recording rec = scenario::RecordHeadless(
      "size " + std::to_string(client.width()) + " " + std::to_string(client.height()) + "\nprint\n", weston_.width(),
      weston_.height(), m.widthMm, m.heightMm);
  ASSERT_EQ(rec.checkpoints.size(), 1u);
  ASSERT_EQ(rec.checkpoints[0].windows.front().width(), after.width());
  std::vector<gdi::Pixel> shown;
  EXPECT_TRUE(Locate(rec.checkpoints[0], shown)) << rec.checkpoints[0].printed;
  ASSERT_EQ(Xdotool({"key", "alt+F4"}), 0);
  ASSERT_TRUE(child_.wait(5000));
  EXPECT_EQ(child_.status(), 0);
}

// On an output of scale 2 the window system draws at twice the density, in the
// output's own pixels: as the headless screen does at 192 dots per inch.
class WaylandProgramAtScale2 : public WaylandProgram {
 protected:
  WaylandProgramAtScale2() { options_.scale = 2; }
};

TEST_F(WaylandProgramAtScale2, DrawsAtTwiceTheDensity) {
  Recording rec;
  PlayScenario("print\n", &rec);
  if (HasFailure() || IsSkipped()) return;
  // The caption alone is taller than at 96 dots per inch by the font's growth.
  EXPECT_GE(rec.checkpoints[0].windows.front().height(), 2 * 100);
}

// At scale 2 a window of an odd number of pixels (the Colors pop-up, 275 wide) is shown
// pixel for pixel as drawn, not stretched to the next whole logical pixel.
TEST_F(WaylandProgramAtScale2, OddSizedWindowsAreShownPixelForPixel) {
  Recording rec;
  PlayScenario(
      "menu Colors\n"
      "print\n"
      "key Escape\n"
      "key Escape\n"
      "sysmenu About...\n"
      "print\n"
      "key Escape\n"
      "print\n",
      &rec);
  if (HasFailure() || IsSkipped()) return;
  bool odd = false;
  for (const Checkpoint& c : rec.checkpoints)
    for (const gdi::Rect& r : c.windows) odd |= r.width() % 2 || r.height() % 2;
  EXPECT_TRUE(odd) << "no window of an odd size to show";
}

// With both a compositor and an X display at hand, the compositor is chosen; the
// variable forces the X display. Each case has a weston of its own (SetUp starts it),
// so the second neither waits for the first nor sees its window.
struct ChoiceCase {
  const char* name;
  bool forceX11;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class WaylandBackendChoice : public WaylandProgram, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(WaylandBackendChoice, WaylandOverX11UnlessToldOtherwise) {
  const bool forceX11 = GetParam().forceX11;
  std::vector<std::string> env = {"DISPLAY=" + weston_.xDisplay()};
  if (forceX11) env.push_back("TAVRINEL_BACKEND=x11");
  // weston draws its pointer into its picture: parked, it is left out of it.
  Park();
  child_ = process::Child({TAVRINEL_X11}, {.env = Env(env), .output = process::Stream::Null});
  bool onWeston = false, onX = false;
  for (int i = 0; i < 100 && !onWeston && !onX; ++i) {
    x11test::WaitIdle(child_.pid(), 50);
    // An X window of ours would show in the same picture: only without one is it
    // weston's. The picture first: a window it shows is already mapped when asked for.
    const bool shown = !Shown(weston_.grab(), weston_.width(), weston_.height(), weston_.background()).empty();
    onX = !x11test::WindowsOf(weston_.xConnection(), child_.pid()).empty();
    onWeston = !onX && shown;
  }
  EXPECT_EQ(onX, forceX11);
  if (!forceX11) {
    EXPECT_TRUE(onWeston);
  }
}

INSTANTIATE_TEST_SUITE_P(WaylandProgram, WaylandBackendChoice,
                         testing::Values(ChoiceCase{"BothAtHand", false}, ChoiceCase{"ForcedToX11", true}),
                         [](const testing::TestParamInfo<ChoiceCase>& i) { return i.param.name; });

// Copies on one compositor meet as they do on one X display: a copy started while
// the first shows inches comes up in inches.
TEST_F(WaylandProgram, ASecondCopyTakesTheFirstOnesUnits) {
  screen::Metrics m = OutputMetrics();
  // The dialog is looked for where weston put it before its buttons are clicked.
  Recording rec = scenario::RecordHeadless("menu Units\nprint\nclick Inches\nclick Ok\nprint\n", weston_.width(),
                                          weston_.height(), m.widthMm, m.heightMm);
  ASSERT_EQ(rec.checkpoints.size(), 2u);
  const Checkpoint& inches = rec.checkpoints[1];
  ASSERT_NE(inches.printed.find("inches"), std::string::npos) << inches.printed;
  ASSERT_TRUE(Launch()) << child_.err();
  gdi::Rect main = inches.windows.front();
  gdi::Rect shown = Shown(weston_.grab(), weston_.width(), weston_.height(), weston_.background());
  placed_ = {{main, shown.left - main.left, shown.top - main.top}};
  // The first copy in inches, up to the end of the scenario (which would close it).
  size_t checked = rec.actions.size();
  while (rec.actions[checked - 1].type != Action::Type::Check) --checked;
  Play(rec, checked);
  ASSERT_FALSE(HasFailure());

  process::Child second({TAVRINEL_X11}, {.env = Env(), .output = process::Stream::Null});
  // The second copy is the active one: of the two windows in inches, only its caption
  // has the active colours of the headless window.
  bool found = false;
  for (int i = 0; i < 100 && !found && !second.wait(0); ++i) {
    x11test::WaitIdle(second.pid(), 100);
    x11test::WaitIdle(weston_.pid(), 100);
    std::vector<gdi::Pixel> picture = weston_.grab();
    int x = 0, y = 0;
    found = FindPatch(picture, weston_.width(), weston_.height(), Cut(inches.picture, weston_.width(), main),
                      main.width(), main.height(), {}, {}, x, y) &&
            (x != shown.left || y != shown.top);
  }
  EXPECT_TRUE(found) << "the second copy does not show inches";
  second.kill();
}

TEST_F(WaylandProgram, EndsWithOneLineWhenTheCompositorGoes) {
  ASSERT_TRUE(Launch()) << child_.err();
  weston_.stop();
  ASSERT_TRUE(child_.wait(3000)) << "still running without its compositor";
  EXPECT_NE(child_.status(), 0);
  EXPECT_TRUE(support::IsOneErrorLine(child_.err()));
}

TEST(WaylandProgramWithoutCompositor, SaysInOneLineThatThereIsNone) {
  // Wayland asked for where there is no compositor (the Wayland screen's module loads
  // and says so); a backend that does not exist; and neither a compositor nor an X
  // display.
  struct Case {
    std::vector<std::string> env;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"TAVRINEL_BACKEND=wayland", "WAYLAND_DISPLAY=tavrinel-nowhere", "XDG_RUNTIME_DIR=/tmp"},
       "cannot reach a Wayland compositor"},
      {{"TAVRINEL_BACKEND=quartz", "WAYLAND_DISPLAY", "DISPLAY"}, "quartz"},
      {{"TAVRINEL_BACKEND", "WAYLAND_DISPLAY=tavrinel-nowhere", "XDG_RUNTIME_DIR=/tmp", "DISPLAY"}, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.env[0] + " " + k.env[1]);
    process::Child c({TAVRINEL_X11}, {.env = k.env, .output = process::Stream::Null});
    ASSERT_TRUE(c.wait(5000));
    EXPECT_EQ(c.status(), 3);
    EXPECT_TRUE(support::IsOneErrorLine(c.err()));
    EXPECT_NE(c.err().find(k.says), std::string::npos) << c.err();
  }
}

// The program's file copied away from its Wayland module, with its X11 one: asked for
// Wayland, it says in one line that it cannot load it (naming where it looked); left to
// choose, it goes on to the X display, as it does when no compositor answers.
TEST(WaylandProgramWithoutCompositor, SaysInOneLineWhenItsModuleIsMissing) {
  support::PrivateDir dir("module");
  ASSERT_FALSE(dir.path().empty());
  std::filesystem::create_directories(dir / "bin");
  std::filesystem::create_directories(dir / "lib/tavrinel");
  std::filesystem::copy_file(TAVRINEL_X11, dir / "bin/tavrinel");
  std::filesystem::copy_file(TAVRINEL_X11_MODULE, dir / "lib/tavrinel/tavrinel-x11.so");
  process::Child forced({dir / "bin/tavrinel"}, {.env = {"TAVRINEL_BACKEND=wayland", "WAYLAND_DISPLAY=wayland-0"},
                                             .output = process::Stream::Null});
  ASSERT_TRUE(forced.wait(5000));
  EXPECT_EQ(forced.status(), 3);
  EXPECT_TRUE(support::IsOneErrorLine(forced.err()));
  EXPECT_NE(forced.err().find("cannot load the Wayland screen"), std::string::npos) << forced.err();
  EXPECT_NE(forced.err().find("lib/tavrinel/tavrinel-wayland.so"), std::string::npos) << forced.err();

  process::Child chosen({dir / "bin/tavrinel"}, {.env = {"TAVRINEL_BACKEND", "WAYLAND_DISPLAY=wayland-0", "DISPLAY"},
                                             .output = process::Stream::Null});
  ASSERT_TRUE(chosen.wait(5000));
  EXPECT_EQ(chosen.status(), 3);
  EXPECT_NE(chosen.err().find("DISPLAY"), std::string::npos) << chosen.err();
}

// The compositors of the big desktops, nested on an Xvfb, one for each scale with all of
// that scale's checks: the density is the output's (KWin's fractional scale, mutter's
// scaled framebuffer), the window comes up whole on the output, the line and the
// millimetres are those of the output's own pixels and size, every activation token
// asked for is used, Alt+F4 ends with status 0, and nothing of ours is left in
// XDG_RUNTIME_DIR.
constexpr int kScaleOne120 = 120;

struct DesktopCase {
  Desktop desktop;
  int scale120;
};
void PrintTo(const DesktopCase& c, std::ostream* os) {
  *os << (c.desktop == Desktop::KWin ? "KWin" : "mutter") << " at " << c.scale120 << "/120";
}

class WaylandDesktop : public WaylandProgram, public ::testing::WithParamInterface<DesktopCase> {
 protected:
  WaylandDesktop() {
    options_.desktop = GetParam().desktop;
    options_.scale120 = GetParam().scale120;
  }
  // Whether the compositor's picture holds our pixels one for one: KWin's window is the
  // output's own pixels; mutter's shows its logical ones, the same only at scale 1.
  bool PixelForPixel() const { return options_.desktop == Desktop::KWin || options_.scale120 == kScaleOne120; }
};

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The whole numbers among the arguments of each request in the protocol's log that
// holds `request` ("-> wp_viewport@12.set_destination(400, 300)" gives 400, 300).
std::vector<std::vector<int>> Requests(const std::string& log, const std::string& request) {
  std::vector<std::vector<int>> all;
  for (const std::string& line : process::Lines(log)) {
    size_t at = line.find(request);
    if (line.find(" -> ") == std::string::npos || at == std::string::npos) continue;
    std::vector<int> numbers;
    std::string args = line.substr(line.find('(', at) + 1);
    std::istringstream in(args);
    for (std::string arg; std::getline(in, arg, ',');) {
      while (!arg.empty() && (arg.front() == ' ')) arg.erase(arg.begin());
      if (!arg.empty() && arg.back() == ')') arg.pop_back();
      if (!arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) { return c >= '0' && c <= '9'; }))
        numbers.push_back(std::stoi(arg));
    }
    all.push_back(std::move(numbers));
  }
  return all;
}

std::vector<int> FirstRequest(const std::string& log, const std::string& request) {
  std::vector<std::vector<int>> all = Requests(log, request);
  return all.empty() ? std::vector<int>{} : all.front();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST_P(WaylandDesktop, RightAtItsScale) {
  const double scale = GetParam().scale120 / 120.0;
  const std::vector<std::string> before = Listing(weston_.runtimeDir());
  // The output's size as the program measures by it: KWin's nested output reports
  // none, so 96 dots per inch times the scale; mutter's the size of its own.
  screen::Metrics m = OutputMetrics();
  if (options_.desktop == Desktop::KWin) {
    EXPECT_EQ(m.widthMm, static_cast<int>(600 * 25.4 / (96 * scale) + 0.5));
    EXPECT_EQ(m.heightMm, static_cast<int>(480 * 25.4 / (96 * scale) + 0.5));
  }
  EXPECT_GT(m.widthMm, 0);
  EXPECT_EQ(m.widthPixels, 600);  // the output's own pixels
  if (PixelForPixel()) {
    // The window whole, with the line and the frame of the output's density.
    PlayScenario("print\n");
    if (HasFailure() || IsSkipped()) return;
  }
  // Our buffers and the logical size they are shown at, and what the program asks of
  // activation, from the protocol's log; then Alt+F4.
  ASSERT_TRUE(Launch({"WAYLAND_DEBUG=client"})) << child_.err();
  if (options_.desktop == Desktop::Mutter) {
    // The About box, for its activation.
    for (const char* key : {"alt+space", "Up", "Return", "Escape"}) ASSERT_NO_FATAL_FAILURE(KeyAndAwait(key));
  }
  ASSERT_EQ(Xdotool({"key", "alt+F4"}), 0);
  ASSERT_TRUE(child_.wait(5000));
  EXPECT_EQ(child_.status(), 0);
  const std::string& log = child_.err();
  std::vector<int> buffer = FirstRequest(log, ".create_buffer(");
  std::vector<int> shownAt = FirstRequest(log, "set_destination(");
  ASSERT_GE(buffer.size(), 4u) << log.substr(0, 2000);
  ASSERT_EQ(shownAt.size(), 2u);
  // Device pixels: the buffer is the logical size times the scale, to the pixel.
  EXPECT_NEAR(buffer[1], shownAt[0] * scale, 1.0);
  EXPECT_NEAR(buffer[2], shownAt[1] * scale, 1.0);
  // Whole on the output.
  EXPECT_LE(shownAt[0], static_cast<int>(600 / scale));
  EXPECT_LE(shownAt[1], static_cast<int>(480 / scale));
  // Every token asked for is used (no launcher's token here).
  EXPECT_EQ(Count(log, ".get_activation_token("), Count(log, ".activate("));
  // The About box was shown with its owner as its parent.
  if (options_.desktop == Desktop::Mutter) {
    EXPECT_EQ(Count(log, ".set_parent("), 1u);
  }
  EXPECT_EQ(Listing(weston_.runtimeDir()), before);
}

// The smallest rectangle holding every pixel in which `a` and `b` (w by h) differ.
gdi::Rect Changed(const std::vector<gdi::Pixel>& a, const std::vector<gdi::Pixel>& b, int w, int h) {
  gdi::Rect r;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (a[static_cast<size_t>(y) * w + x] != b[static_cast<size_t>(y) * w + x] && !kPointerCorner.contains(x, y))
        r = r.unite({x, y, x + 1, y + 1});
  return r;
}

// By the scenario's clicks, at every scale: the Colors pop-up opens under its item, the
// Units dialog over its owner, and the system menu's Close ends the program with
// status 0. Measured in the compositor's picture (mutter's in logical pixels), against
// where the headless screen shows them.
TEST_P(WaylandDesktop, PopUpUnderItsItemAndDialogOverItsOwner) {
  compare_ = false;
  toPicture_ = options_.desktop == Desktop::Mutter ? 120.0 / options_.scale120 : 1.0;
  Recording rec;
  PlayScenario("print\nmenu Colors\nprint\nkey Escape\nkey Escape\nmenu Units\nprint\nkey Escape\nprint\n", &rec);
  if (HasFailure() || IsSkipped()) return;
  ASSERT_EQ(shots_.size(), 4u);
  const int w = weston_.width(), h = weston_.height();
  const gdi::Rect main = ShownIn(shots_[0]);
  const gdi::Rect headMain = rec.checkpoints[0].windows.front();
  // A rectangle of the headless screen where the picture shows it.
  auto toPicture = [&](const gdi::Rect& r) {
    auto at = [&](int v, int from, int to) { return to + static_cast<int>(std::lround((v - from) * toPicture_)); };
    return gdi::Rect{at(r.left, headMain.left, main.left), at(r.top, headMain.top, main.top),
                     at(r.right, headMain.left, main.left), at(r.bottom, headMain.top, main.top)};
  };
  // The pop-up with its item lit above it: what it changed, here as there (to a pixel
  // or two, where the picture is logical pixels or the scale fractional).
  const gdi::Rect menu = Changed(shots_[0], shots_[1], w, h);
  const gdi::Rect expected =
      toPicture(Changed(rec.checkpoints[0].picture, rec.checkpoints[1].picture, headWidth_, headHeight_));
  ASSERT_FALSE(menu.empty()) << "no pop-up";
  EXPECT_NEAR(menu.left, expected.left, 2);
  EXPECT_NEAR(menu.top, expected.top, 2);
  EXPECT_NEAR(menu.right, expected.right, 2);
  EXPECT_NEAR(menu.bottom, expected.bottom, 2);
  // The dialog's caption, the only active one, starts over its owner. mutter 43 places
  // a toplevel with a parent as any other window (the first free place, else the
  // output's corner): it takes a window for a dialog only through a protocol of GTK's
  // own, and no standard dialog hint ships in Debian 12. There the dialog is only
  // whole on the output.
  const COLORREF c = examine::CaptionColor(true);
  const gdi::Pixel active = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  const gdi::Rect caption = Coloured(shots_[2], w, h, active);
  ASSERT_FALSE(caption.empty()) << "no dialog";
  if (options_.desktop == Desktop::KWin) {
    EXPECT_TRUE(main.contains(caption.left + caption.width() / 2, caption.top))
        << "dialog's caption at " << caption.left << "," << caption.top << ", its owner at " << main.left << ","
        << main.top << "-" << main.right << "," << main.bottom;
  }
  EXPECT_GE(caption.left, 0);
  EXPECT_GE(caption.top, 0);
  // Escape closed it: the main window's caption is the active one again.
  EXPECT_EQ(Coloured(shots_[3], w, h, active).top, Coloured(shots_[0], w, h, active).top) << "the dialog did not close";
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandDesktop,
                         ::testing::Values(DesktopCase{Desktop::Mutter, 120}, DesktopCase{Desktop::Mutter, 240},
                                           DesktopCase{Desktop::Mutter, 180}, DesktopCase{Desktop::KWin, 120},
                                           DesktopCase{Desktop::KWin, 240}, DesktopCase{Desktop::KWin, 180}),
                         [](const ::testing::TestParamInfo<DesktopCase>& i) {
                           return std::string(i.param.desktop == Desktop::KWin ? "KWin" : "Mutter") +
                                  std::to_string(i.param.scale120);
                         });

}  // namespace
}  // namespace wltest

namespace wltest {
namespace {

// What each of the program's surfaces was shown at, from the protocol's log: for every
// viewport made, in order, the buffer last attached to its surface (device pixels) and
// the logical size it was given, each time it was given one, with the log's line.
struct ShownAt {
  int bufferWidth, bufferHeight, width, height;
  size_t line;
};
struct SurfaceLog {
  std::vector<ShownAt> shown;
  size_t gone = SIZE_MAX;  // the line its viewport was destroyed on
};
std::vector<SurfaceLog> SurfacesShown(const std::string& log) {
  static const std::regex created(R"(create_buffer\(new id (wl_buffer@\d+), \d+, (\d+), (\d+))");
  static const std::regex viewport(R"(get_viewport\(new id (wp_viewport@\d+), (wl_surface@\d+)\))");
  static const std::regex attached(R"((wl_surface@\d+)\.attach\((wl_buffer@\d+))");
  static const std::regex destination(R"((wp_viewport@\d+)\.set_destination\((\d+), (\d+)\))");
  static const std::regex destroyed(R"((wp_viewport@\d+)\.destroy\(\))");
  std::map<std::string, std::pair<int, int>> buffers, onSurface;
  std::map<std::string, std::pair<size_t, std::string>> viewports;  // its SurfaceLog and its surface
  std::vector<SurfaceLog> all;
  std::vector<std::string> lines = process::Lines(log);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::smatch m;
    if (line.find(" -> ") == std::string::npos) continue;
    if (std::regex_search(line, m, created)) {
      buffers[m[1]] = {std::stoi(m[2]), std::stoi(m[3])};
    } else if (std::regex_search(line, m, viewport)) {
      viewports[m[1]] = {all.size(), m[2]};
      all.emplace_back();
    } else if (std::regex_search(line, m, attached)) {
      onSurface[m[1]] = buffers[m[2]];
    } else if (std::regex_search(line, m, destination)) {
      auto v = viewports.find(m[1]);
      if (v == viewports.end()) continue;
      const std::pair<int, int> b = onSurface[v->second.second];
      all[v->second.first].shown.push_back({b.first, b.second, std::stoi(m[2]), std::stoi(m[3]), i});
    } else if (std::regex_search(line, m, destroyed)) {
      auto v = viewports.find(m[1]);
      if (v == viewports.end()) continue;
      all[v->second.first].gone = i;
      viewports.erase(v);
    }
  }
  return all;
}

// A window as the headless runner lays it out, from its `dump`.
struct Dumped {
  int left = 0, top = 0, width = 0, height = 0, clientWidth = 0, clientHeight = 0;
};
// Runs the headless runner at `dpi` on a screen large enough for any of our windows;
// its output, and the window titled `title` as the script's last `dump` shows it.
std::string RunHeadless(int dpi, const std::string& script, const std::string& title, Dumped& window) {
  process::Result r = process::Run(TAVRINEL_HEADLESS, {"--dpi", std::to_string(dpi), "--screen", "1600x1200"}, script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const std::string& line : process::Lines(r.out)) {
    if (line.rfind("window ", 0) != 0 || line.find("\"" + title + "\"") == std::string::npos) continue;
    std::sscanf(line.c_str() + line.find(" at "), " at %d,%d size %dx%d client %dx%d", &window.left, &window.top,
                &window.width, &window.height, &window.clientWidth, &window.clientHeight);
  }
  return r.out;
}

// How far `shown` (the compositor's picture, `width` wide) is at `at` from the
// headless picture's window `laidOut` (`headWidth` wide) at twice the density, each
// logical pixel of mutter's the mean of two by two of ours: the largest difference of
// a colour channel.
int WorstAtHalf(const std::vector<gdi::Pixel>& shown, int width, const gdi::Rect& at, const std::vector<gdi::Pixel>& head,
                int headWidth, const Dumped& laidOut) {
  int worst = 0;
  for (int y = 0; y < laidOut.height / 2; ++y)
    for (int x = 0; x < laidOut.width / 2; ++x) {
      const gdi::Pixel seen = shown[static_cast<size_t>(at.top + y) * width + at.left + x];
      for (int shift : {0, 8, 16}) {
        int sum = 0;
        for (int k = 0; k < 4; ++k) {
          const int hx = laidOut.left + 2 * x + k % 2, hy = laidOut.top + 2 * y + k / 2;
          sum += static_cast<int>(head[static_cast<size_t>(hy) * headWidth + hx] >> shift & 0xFF);
        }
        worst = std::max(worst, std::abs(static_cast<int>(seen >> shift & 0xFF) - (sum + 2) / 4));
      }
    }
  return worst;
}

// mutter with two outputs side by side, of scales 1 and 2 (kTwinWidth by kTwinHeight
// pixels each): a window dragged by its caption onto the second is drawn anew at its
// density, its buffer the output's own pixels there; each window at its own.
class WaylandTwoOutputs : public WaylandProgram {
 protected:
  // mutter shows a buffer at twice its logical size as the mean of each two by two of
  // its pixels, rounded its own way.
  static constexpr int kRoundingOfTheMean = 2;
  WaylandTwoOutputs() {
    options_.desktop = Desktop::Mutter;
    options_.scale120 = 120;
    options_.secondScale120 = 240;
  }
  // The compositor's picture once it holds still.
  std::vector<gdi::Pixel> Still() {
    std::vector<gdi::Pixel> last = weston_.grab();
    for (int i = 0; i < 60; ++i) {
      x11test::WaitIdle(child_.pid(), 50);
      std::vector<gdi::Pixel> now = weston_.grab();
      if (now == last) break;
      last = std::move(now);
    }
    return last;
  }
};

// The Units dialog, dragged onto the second output, is laid out and drawn there as one
// made at its density while the main window stays at its own; then the main window,
// made small enough for the second output and dragged onto it, is drawn at its density
// too, and its line states the client area's pixels there.
TEST_F(WaylandTwoOutputs, EachWindowDrawsAtTheDensityOfTheOutputItIsOn) {
  const int secondLeft = kTwinWidth;  // the first output's logical width
  ASSERT_TRUE(Launch({"WAYLAND_DEBUG=client"})) << child_.err();
  const gdi::Rect before = ShownIn(weston_.grab());
  ASSERT_LE(before.right, secondLeft) << "not on the first output";
  // Small enough for the second output's logical pixels.
  ASSERT_NO_FATAL_FAILURE(Drag(before.right - 2, before.bottom - 2, 170 - before.width(), 130 - before.height()));
  // The dialog from the menu bar, by its caption onto the second output, and closed.
  for (const char* key : {"F10", "Right", "Return"}) ASSERT_NO_FATAL_FAILURE(KeyAndAwait(key));
  const gdi::Rect caption = ComingActiveCaption();
  ASSERT_FALSE(caption.empty()) << "no dialog";
  ASSERT_LT(caption.left, secondLeft);
  ASSERT_NO_FATAL_FAILURE(Drag(caption.left + caption.width() / 2, caption.top + caption.height() / 2,
                               secondLeft + 20 - caption.left, 4 - caption.top));
  const std::vector<gdi::Pixel> dialogShot = Still();
  EXPECT_GE(ActiveCaption().left, secondLeft) << "the dialog is not on the second output";
  ASSERT_NO_FATAL_FAILURE(KeyAndAwait("Escape"));
  // The main window.
  const gdi::Rect small = ShownIn(weston_.grab());
  ASSERT_NO_FATAL_FAILURE(Drag(small.left + small.width() / 2, small.top + 4, secondLeft + 10 - small.left, 0));
  const std::vector<gdi::Pixel> shot = Still();
  const gdi::Rect after = ShownIn(shot);
  EXPECT_GE(after.left, secondLeft) << "not moved onto the second output";
  ASSERT_EQ(Xdotool({"key", "alt+F4"}), 0);
  ASSERT_TRUE(child_.wait(5000));
  EXPECT_EQ(child_.status(), 0);

  std::vector<SurfaceLog> surfaces = SurfacesShown(child_.err());
  ASSERT_GE(surfaces.size(), 2u) << "the main window and the dialog";
  const SurfaceLog& main = surfaces[0];
  const SurfaceLog& dialog = surfaces[1];
  ASSERT_GE(main.shown.size(), 3u) << "shown at fewer than three sizes";
  ASSERT_GE(dialog.shown.size(), 2u) << "the dialog was not drawn anew";
  auto expectShown = [](const ShownAt& s, int scale, const Dumped& laidOut) {
    // Its buffer the output's own pixels, as the headless screen lays it out at that
    // density (padded to whole logical pixels).
    EXPECT_EQ(s.bufferWidth, scale * s.width);
    EXPECT_EQ(s.bufferHeight, scale * s.height);
    EXPECT_EQ(s.bufferWidth, (laidOut.width + scale - 1) / scale * scale);
    EXPECT_EQ(s.bufferHeight, (laidOut.height + scale - 1) / scale * scale);
  };
  support::PrivateDir dir("two-outputs");
  Dumped units96, units192;
  RunHeadless(96, "menu Units\ndump\n", "Tavrinel Units", units96);
  RunHeadless(192, "menu Units\nshot " + (dir / "units.png") + "\ndump\n", "Tavrinel Units", units192);
  {
    SCOPED_TRACE("the dialog on the first output");
    expectShown(dialog.shown.front(), 1, units96);
  }
  {
    SCOPED_TRACE("the dialog on the second output");
    expectShown(dialog.shown.back(), 2, units192);
    // Its frame, caption, font and controls those of that density.
    std::vector<gdi::Pixel> head;
    int hw = 0, hh = 0;
    ASSERT_TRUE(harness::ReadPng(dir / "units.png", head, hw, hh));
    gdi::Rect onSecond;
    for (int y = 0; y < weston_.height(); ++y)
      for (int x = secondLeft; x < weston_.width(); ++x)
        if (Unlike(dialogShot[static_cast<size_t>(y) * weston_.width() + x],
                   desktop_[static_cast<size_t>(y) * weston_.width() + x]))
          onSecond = onSecond.unite({x, y, x + 1, y + 1});
    ASSERT_EQ(onSecond.width(), units192.width / 2);
    ASSERT_EQ(onSecond.height(), units192.height / 2);
    EXPECT_LE(WorstAtHalf(dialogShot, weston_.width(), onSecond, head, hw, units192), kRoundingOfTheMean);
  }
  // The main window kept its own density while the dialog was on the second output.
  const ShownAt* mainBeside = nullptr;
  for (const ShownAt& s : main.shown)
    if (s.line < dialog.gone) mainBeside = &s;
  ASSERT_NE(mainBeside, nullptr);
  EXPECT_EQ(mainBeside->bufferWidth, mainBeside->width);
  EXPECT_EQ(mainBeside->bufferHeight, mainBeside->height);
  // One for one on the first output, twice the logical size on the second.
  EXPECT_EQ(main.shown.front().bufferWidth, main.shown.front().width);
  EXPECT_EQ(main.shown.front().bufferHeight, main.shown.front().height);
  const ShownAt& moved = main.shown.back();
  EXPECT_EQ(moved.bufferWidth, 2 * moved.width);
  EXPECT_EQ(moved.bufferHeight, 2 * moved.height);

  // The line there: the headless screen's picture of a window of that size at that
  // density, its line stating the client area's pixels, is what mutter shows (in its
  // logical pixels, each the mean of two by two of ours).
  Dumped frame, laidOut;
  RunHeadless(192, "size 300 200\ndump\n", "Tavrinel", frame);
  const int clientWidth = moved.bufferWidth - (frame.width - frame.clientWidth);
  const int clientHeight = moved.bufferHeight - (frame.height - frame.clientHeight);
  const std::string out = RunHeadless(192,
                                      "size " + std::to_string(clientWidth) + " " + std::to_string(clientHeight) +
                                          "\nprint\nshot " + (dir / "main.png") + "\ndump\n",
                                      "Tavrinel", laidOut);
  ASSERT_EQ(process::Lines(out).front(),
            std::to_string(clientWidth) + " pixels by " + std::to_string(clientHeight) + " pixels");
  ASSERT_EQ(laidOut.width, moved.bufferWidth);
  ASSERT_EQ(laidOut.height, moved.bufferHeight);
  std::vector<gdi::Pixel> head;
  int hw = 0, hh = 0;
  ASSERT_TRUE(harness::ReadPng(dir / "main.png", head, hw, hh));
  ASSERT_EQ(after.width(), moved.width);
  ASSERT_EQ(after.height(), moved.height);
  EXPECT_LE(WorstAtHalf(shot, weston_.width(), after, head, hw, laidOut), kRoundingOfTheMean);
}

}  // namespace
}  // namespace wltest
