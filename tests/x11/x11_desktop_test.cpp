// tavrinel among the other programs of an X desktop: the caption follows the
// keyboard, the pointer's shape follows the frame, new windows find a place of their
// own, and the program ends as a desktop asks it to.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/x11/x11_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11test {
namespace {

const char kTitle[] = "Tavrinel is the Window?";
constexpr gdi::Pixel kActiveCaption = 0x000080;  // navy, as the screen shows it (0xRRGGBB)

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Whether the window's caption shows in the active colours: a row near its top that is
// mostly navy.
bool CaptionActive(Display* dpy, unsigned long window) {
  gdi::Rect r = WindowRect(dpy, window);
  int rows = std::min(20, r.height());  // above the next cascaded window
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), r.left, r.top, static_cast<unsigned>(r.width()),
                          static_cast<unsigned>(rows), AllPlanes, ZPixmap);
  if (!img) return false;
  bool active = false;
  for (int y = 0; y < rows && !active; ++y) {
    int navy = 0;
    for (int x = 0; x < r.width(); ++x) navy += (XGetPixel(img, x, y) & 0xFFFFFF) == kActiveCaption;
    active = navy > r.width() / 2;
  }
  XDestroyImage(img);
  return active;
}

// Waits up to two seconds for the captions to show `want` (one flag a window).
bool CaptionsBecome(Display* dpy, const std::vector<unsigned long>& windows, const std::vector<bool>& want) {
  for (int i = 0; i < 200; ++i) {
    std::vector<bool> now;
    for (unsigned long w : windows) now.push_back(CaptionActive(dpy, w));
    if (now == want) return true;
    Sleep(10);
  }
  return false;
}

unsigned long FocusedWindow(Display* dpy) {
  ::Window w = 0;
  int revert = 0;
  XGetInputFocus(dpy, &w, &revert);
  return w;
}

class X11Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    std::string why;
    if (!xvfb_.start(why)) GTEST_SKIP() << why;
    dpy_ = xvfb_.connection();
  }
  void TearDown() override {
    for (process::Child& c : children_) c.kill();
  }

  // Starts a copy of tavrinel; its main window, 0 if none came.
  unsigned long Launch(const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = {"DISPLAY=" + xvfb_.display()};
    all.insert(all.end(), env.begin(), env.end());
    children_.emplace_back(std::vector<std::string>{TAVRINEL_X11}, process::Options{.env = all, .output = process::Stream::Null});
    unsigned long main = WaitForWindow(dpy_, children_.back().pid(), kTitle);
    if (main) WaitIdle(children_.back().pid());
    return main;
  }

  int Xdo(const std::vector<std::string>& args, std::string* out = nullptr) {
    int r = Xdotool(xvfb_.display(), args, out);
    XSync(dpy_, False);
    for (process::Child& c : children_) WaitIdle(c.pid(), 1000);
    return r;
  }

  Xvfb xvfb_;
  Display* dpy_ = nullptr;
  std::vector<process::Child> children_;
};

TEST_F(X11Desktop, TheCaptionFollowsTheKeyboardAcrossProgramsAndCopies) {
  if (!HaveProgram("xterm")) GTEST_SKIP() << "xterm is not installed";
  unsigned long a = Launch(), b = Launch();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(CaptionsBecome(dpy_, {a, b}, {false, true})) << "the newest copy is active";
  ASSERT_EQ(Xdo({"windowfocus", "--sync", std::to_string(a)}), 0);
  EXPECT_TRUE(CaptionsBecome(dpy_, {a, b}, {true, false})) << "the host gave the first copy the keyboard";

  children_.emplace_back(std::vector<std::string>{"xterm", "-geometry", "20x5+500+400"},
                         process::Options{.env = {"DISPLAY=" + xvfb_.display()}, .output = process::Stream::Null});
  std::string found;
  ASSERT_EQ(Xdo({"search", "--sync", "--class", "xterm"}, &found), 0);
  unsigned long term = std::stoul(found);
  ASSERT_EQ(Xdo({"windowfocus", "--sync", std::to_string(term)}), 0);
  EXPECT_TRUE(CaptionsBecome(dpy_, {a, b}, {false, false})) << "another program has the keyboard";

  ASSERT_EQ(Xdo({"windowfocus", "--sync", std::to_string(b)}), 0);
  EXPECT_TRUE(CaptionsBecome(dpy_, {a, b}, {false, true}));

  // A modal dialog of the second copy: its owner stays inactive, and the keyboard given
  // to the owner goes on to the dialog.
  ASSERT_EQ(Xdo({"key", "alt", "Right", "Return"}), 0);
  unsigned long dialog = 0;
  for (int i = 0; i < 200 && !dialog; ++i, Sleep(10))
    for (unsigned long w : WindowsOf(dpy_, children_[1].pid()))
      if (TransientFor(dpy_, w) == b && !OverrideRedirect(dpy_, w)) dialog = w;
  ASSERT_NE(dialog, 0u) << "the Units dialog did not open";
  EXPECT_TRUE(CaptionsBecome(dpy_, {a, b}, {false, false}));
  ASSERT_EQ(Xdo({"windowfocus", "--sync", std::to_string(term)}), 0);
  ASSERT_EQ(Xdo({"windowfocus", "--sync", std::to_string(b)}), 0);
  for (int i = 0; i < 200 && FocusedWindow(dpy_) != dialog; ++i) Sleep(10);
  EXPECT_EQ(FocusedWindow(dpy_), dialog) << "the keyboard stays with the modal dialog";
  EXPECT_TRUE(CaptionsBecome(dpy_, {a, b}, {false, false}));
  ASSERT_EQ(Xdo({"key", "Escape"}), 0);  // the dialog cancelled: its owner is active again
  EXPECT_TRUE(CaptionsBecome(dpy_, {a, b}, {false, true}));
}

// Without a window manager each copy opens a caption lower and to the right of the
// last, three quarters of the screen large; the hints say the place is the program's
// choice, so that a window manager may choose a better one.
TEST_F(X11Desktop, NewCopiesCascadeAndLeaveThePlaceToAWindowManager) {
  unsigned long a = Launch(), b = Launch();
  ASSERT_TRUE(a && b);
  gdi::Rect ra = WindowRect(dpy_, a), rb = WindowRect(dpy_, b);
  EXPECT_EQ(ra.width(), 600);
  EXPECT_EQ(ra.height(), 450);
  EXPECT_EQ(rb.width(), ra.width());
  EXPECT_GT(rb.left, ra.left);
  EXPECT_EQ(rb.left - ra.left, rb.top - ra.top);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(dpy_, b, &hints, &supplied));
  EXPECT_TRUE(hints.flags & PPosition);
  EXPECT_FALSE(hints.flags & USPosition);
}

}  // namespace
}  // namespace x11test
