// tavrinel among the other programs of an X desktop: the caption follows the
// keyboard, the pointer's shape follows the frame, new windows find a place of their
// own, and the program ends as a desktop asks it to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstring>
#include <thread>

#include "tests/support/private_dir.h"
#include "tests/x11/x11_support.h"
#include "tests/x11/xvfb_test.h"

#include <sys/stat.h>

#include <X11/Xlib.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/sync.h>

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

class X11Desktop : public XvfbTest {
 protected:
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
  // Not --sync: that waits for the owner itself to hold the keyboard, which it holds
  // only until it passes it on, so xdotool saw it or waited 15 s, as the race went.
  ASSERT_EQ(Xdo({"windowfocus", std::to_string(b)}), 0);
  for (int i = 0; i < 200 && FocusedWindow(dpy_) != dialog; ++i) Sleep(10);
  EXPECT_EQ(FocusedWindow(dpy_), dialog) << "the keyboard stays with the modal dialog";
  EXPECT_TRUE(CaptionsBecome(dpy_, {a, b}, {false, false}));
  ASSERT_EQ(Xdo({"key", "Escape"}), 0);  // the dialog cancelled: its owner is active again
  EXPECT_TRUE(CaptionsBecome(dpy_, {a, b}, {false, true}));
}

// Without a window manager each copy opens a caption lower and to the right of the
// last, three quarters of the screen large; the hints ask for no place, so that a
// window manager chooses one.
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
  EXPECT_FALSE(hints.flags & (PPosition | USPosition));
  EXPECT_TRUE(hints.flags & PSize);
}

// The modal dialog of `pid` that `owner` owns, waited for up to two seconds; 0 if none.
unsigned long WaitForDialog(Display* dpy, pid_t pid, unsigned long owner) {
  for (int i = 0; i < 200; ++i, Sleep(10))
    for (unsigned long w : WindowsOf(dpy, pid))
      if (TransientFor(dpy, w) == owner && !OverrideRedirect(dpy, w)) return w;
  return 0;
}

bool HasAtom(Display* dpy, const std::vector<long>& atoms, const char* name) {
  return std::find(atoms.begin(), atoms.end(), static_cast<long>(XInternAtom(dpy, name, False))) != atoms.end();
}

// What a task bar and a window manager read: the manager's menu offers no more than our
// system menu; a dialog without a caption goes by its owner's title marked as a
// dialog's, is of the dialog type, stays out of task bars and pagers and says it is
// modal; and a close request for its owner brings it to the front with the keyboard.
TEST_F(X11Desktop, DialogsSayTheyAreModalAndTakeTheirOwnersCloseRequests) {
  unsigned long main = Launch();
  ASSERT_TRUE(main);
  std::vector<long> motif = CardinalProperty(dpy_, main, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
  ASSERT_EQ(motif.size(), 5u);
  EXPECT_EQ(motif[0] & 3, 3) << "functions and decorations given";
  EXPECT_EQ(motif[1], (1 << 1) | (1 << 2) | (1 << 5)) << "resize, move and close; no minimize, no maximize";
  EXPECT_EQ(motif[2], 0) << "no decorations";

  ASSERT_EQ(Xdo({"key", "alt+space", "Up", "Return"}), 0);  // the system menu's last item: About...
  unsigned long about = WaitForDialog(dpy_, children_[0].pid(), main);
  ASSERT_NE(about, 0u) << "the About box did not open";
  const std::string dialogName = std::string(kTitle) + " (dialog)";
  EXPECT_EQ(TextProperty(dpy_, about, "WM_NAME"), dialogName);
  EXPECT_EQ(TextProperty(dpy_, about, "_NET_WM_NAME"), dialogName);
  EXPECT_EQ(TextProperty(dpy_, main, "_NET_WM_NAME"), kTitle);
  EXPECT_EQ(CardinalProperty(dpy_, about, "_NET_WM_WINDOW_TYPE", "ATOM"),
            std::vector<long>{static_cast<long>(XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_DIALOG", False))});
  EXPECT_EQ(CardinalProperty(dpy_, main, "_NET_WM_WINDOW_TYPE", "ATOM"),
            std::vector<long>{static_cast<long>(XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_NORMAL", False))});
  std::vector<long> aboutStates = CardinalProperty(dpy_, about, "_NET_WM_STATE", "ATOM"),
                    mainStates = CardinalProperty(dpy_, main, "_NET_WM_STATE", "ATOM");
  for (const char* state : {"_NET_WM_STATE_MODAL", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    EXPECT_TRUE(HasAtom(dpy_, aboutStates, state)) << state;
    EXPECT_FALSE(HasAtom(dpy_, mainStates, state)) << state;
  }

  // Another program has the keyboard, and the About box lies under a window.
  XSetWindowAttributes a{};
  a.override_redirect = True;
  gdi::Rect r = WindowRect(dpy_, about);
  ::Window cover = XCreateWindow(dpy_, DefaultRootWindow(dpy_), r.left, r.top, static_cast<unsigned>(r.width()),
                                 static_cast<unsigned>(r.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect, &a);
  XMapRaised(dpy_, cover);
  XSetInputFocus(dpy_, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(dpy_, False);
  WaitIdle(children_[0].pid(), 1000);
  SendDeleteWindow(dpy_, main);
  for (int i = 0; i < 200 && FocusedWindow(dpy_) != about; ++i) Sleep(10);
  EXPECT_EQ(FocusedWindow(dpy_), about) << "the close request gave the dialog the keyboard";
  EXPECT_TRUE(WindowsOf(dpy_, children_[0].pid()).back() == about) << "and brought it to the front";
  ::Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &kids, &n);
  EXPECT_TRUE(n && kids[n - 1] == about) << "above the other program's window";
  if (kids) XFree(kids);
  XDestroyWindow(dpy_, cover);

  ASSERT_EQ(Xdo({"key", "Return"}), 0);  // Ok
  SendDeleteWindow(dpy_, main);
  ASSERT_TRUE(children_[0].wait(5000)) << "the close request ends the program once the dialog is gone";
  EXPECT_EQ(children_[0].status(), 0);
}

// What a window manager asks of a live window: pings answered (also while a modal
// dialog runs), each size drawn before the manager's counter says so, and the
// launcher's busy pointer ended once the window shows.
TEST_F(X11Desktop, AnswersPingsDrawsSyncedSizesAndEndsTheStartup) {
  ::Window root = DefaultRootWindow(dpy_);
  XSelectInput(dpy_, root, SubstructureNotifyMask | PropertyChangeMask);
  const std::string id = "launcher \"7\"_TIME42";
  unsigned long main = Launch({"DESKTOP_STARTUP_ID=" + id});
  ASSERT_TRUE(main);
  EXPECT_EQ(TextProperty(dpy_, main, "_NET_STARTUP_ID"), id);
  Atom begin = XInternAtom(dpy_, "_NET_STARTUP_INFO_BEGIN", False), more = XInternAtom(dpy_, "_NET_STARTUP_INFO", False);
  Atom protocols = XInternAtom(dpy_, "WM_PROTOCOLS", False), ping = XInternAtom(dpy_, "_NET_WM_PING", False);

  // Reads what came to the root; the startup messages joined, pongs' timestamps.
  std::string startup;
  std::vector<long> pongs;
  auto readRoot = [&] {
    XSync(dpy_, False);
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type != ClientMessage) continue;
      if (e.xclient.message_type == begin) startup.clear();
      if (e.xclient.message_type == begin || e.xclient.message_type == more)
        startup.append(e.xclient.data.b, strnlen(e.xclient.data.b, 20));
      if (e.xclient.message_type == protocols && static_cast<Atom>(e.xclient.data.l[0]) == ping &&
          e.xclient.window == root)
        pongs.push_back(e.xclient.data.l[1]);
    }
  };
  readRoot();
  EXPECT_EQ(startup, "remove: ID=\"launcher \\\"7\\\"_TIME42\"");

  auto sendPing = [&](long stamp) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = main;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(ping);
    e.xclient.data.l[1] = stamp;
    e.xclient.data.l[2] = static_cast<long>(main);
    XSendEvent(dpy_, main, False, NoEventMask, &e);
    for (int i = 0; i < 200 && std::find(pongs.begin(), pongs.end(), stamp) == pongs.end(); ++i, Sleep(10)) readRoot();
    return std::find(pongs.begin(), pongs.end(), stamp) != pongs.end();
  };
  EXPECT_TRUE(sendPing(1001));
  ASSERT_EQ(Xdo({"key", "alt+space", "Up", "Return"}), 0);  // the About box, modal
  ASSERT_NE(WaitForDialog(dpy_, children_[0].pid(), main), 0u);
  EXPECT_TRUE(sendPing(1002)) << "while the About box runs";
  ASSERT_EQ(Xdo({"key", "Return"}), 0);

  // The manager asks for counter value 2^32 + 5 with the next size.
  std::vector<long> counter = CardinalProperty(dpy_, main, "_NET_WM_SYNC_REQUEST_COUNTER");
  ASSERT_EQ(counter.size(), 1u);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = main;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "_NET_WM_SYNC_REQUEST", False));
  e.xclient.data.l[2] = 5;
  e.xclient.data.l[3] = 1;
  XSendEvent(dpy_, main, False, NoEventMask, &e);
  XResizeWindow(dpy_, main, 500, 400);
  XSync(dpy_, False);
  int event = 0, error = 0, major = 0, minor = 0;
  ASSERT_TRUE(XSyncQueryExtension(dpy_, &event, &error) && XSyncInitialize(dpy_, &major, &minor));
  XSyncValue value{};
  for (int i = 0; i < 200; ++i, Sleep(10)) {
    XSyncQueryCounter(dpy_, static_cast<XSyncCounter>(counter[0]), &value);
    if (XSyncValueLow32(value) == 5) break;
  }
  EXPECT_EQ(XSyncValueHigh32(value), 1);
  EXPECT_EQ(XSyncValueLow32(value), 5u);
  EXPECT_EQ(WindowRect(dpy_, main).width(), 500);
}

// Whether anything of a running copy (its socket) is left under `dir`.
bool PlaceLeft(const std::string& dir) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.path().extension() == ".sock") return true;
  return false;
}

// Asked to end from outside, the program ends as a close would: the open dialog
// cancelled, the main window closed, its place among the copies removed, status 0.
TEST_F(X11Desktop, EndingSignalsCloseTheProgramAndASecondEndsItAtOnce) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    support::PrivateDir runtime("runtime");
    size_t at = children_.size();
    ASSERT_TRUE(Launch({"XDG_RUNTIME_DIR=" + runtime.path()}));
    unsigned long main = WindowsOf(dpy_, children_[at].pid()).back();
    ASSERT_EQ(Xdo({"key", "alt+space", "Up", "Return"}), 0);  // the About box
    ASSERT_NE(WaitForDialog(dpy_, children_[at].pid(), main), 0u);
    EXPECT_TRUE(PlaceLeft(runtime.path()));
    kill(children_[at].pid(), sig);
    ASSERT_TRUE(children_[at].wait(5000)) << "still running";
    EXPECT_EQ(children_[at].status(), 0);
    EXPECT_FALSE(PlaceLeft(runtime.path()));
  }
  // Two signals before the program could answer the first: the second ends it.
  ASSERT_TRUE(Launch());
  process::Child& last = children_.back();
  kill(last.pid(), SIGSTOP);
  kill(last.pid(), SIGTERM);
  kill(last.pid(), SIGINT);
  kill(last.pid(), SIGCONT);
  ASSERT_TRUE(last.wait(5000));
  EXPECT_EQ(last.status(), -1) << "killed by the second signal";
}

// A window of ours that another program destroys is gone for the window system too:
// the program gets WM_DESTROY and ends, rather than running on with no window.
TEST_F(X11Desktop, AMainWindowDestroyedByAnotherProgramEndsIt) {
  unsigned long main = Launch();
  ASSERT_TRUE(main);
  XDestroyWindow(dpy_, main);
  XSync(dpy_, False);
  ASSERT_TRUE(children_[0].wait(5000)) << "still running";
  EXPECT_EQ(children_[0].status(), 0);
}

// The pointer's shape over each part of the frame, as the server shows it.
struct Spot {
  const char* where;
  double fx, fy;       // within the window: 0 the left or top pixel, 1 the right or bottom one
  int dx, dy;          // then this far in
  const char* name;    // the theme's cursor shown there
  unsigned glyph;      // the server's cursor font's, with no theme
};
const Spot kSpots[] = {
    {"left edge", 0, 0.5, 1, 0, "ew-resize", XC_sb_h_double_arrow},
    {"right edge", 1, 0.5, -1, 0, "ew-resize", XC_sb_h_double_arrow},
    {"top edge", 0.5, 0, 0, 1, "ns-resize", XC_sb_v_double_arrow},
    {"bottom edge", 0.5, 1, 0, -1, "ns-resize", XC_sb_v_double_arrow},
    {"top-left corner", 0, 0, 1, 1, "nwse-resize", XC_bottom_right_corner},
    {"bottom-right corner", 1, 1, -1, -1, "nwse-resize", XC_bottom_right_corner},
    {"top-right corner", 1, 0, -1, 1, "nesw-resize", XC_bottom_left_corner},
    {"bottom-left corner", 0, 1, 1, -1, "nesw-resize", XC_bottom_left_corner},
    {"client area", 0.5, 0.5, 0, 0, "default", XC_left_ptr},
    {"caption", 0.5, 0, 0, 12, "default", XC_left_ptr},
};

struct ShownCursor {
  std::string name;
  int width = 0, height = 0;
  std::vector<unsigned long> pixels;
  bool operator==(const ShownCursor&) const = default;
};

ShownCursor CursorShown(Display* dpy) {
  ShownCursor c;
  XFixesCursorImage* image = XFixesGetCursorImage(dpy);
  if (!image) return c;
  c.name = image->name ? image->name : "";
  c.width = image->width;
  c.height = image->height;
  c.pixels.assign(image->pixels, image->pixels + static_cast<size_t>(image->width) * image->height);
  XFree(image);
  return c;
}

// A cursor theme of the test's own, "tavtest": each shape that the frame shows as a
// square of a size of its own.
void MakeCursorTheme(const std::string& dir) {
  std::string cursors = dir + "/tavtest/cursors";
  mkdir((dir + "/tavtest").c_str(), 0700);
  mkdir(cursors.c_str(), 0700);
  int size = 8;
  for (const char* name : {"default", "ew-resize", "ns-resize", "nwse-resize", "nesw-resize"}) {
    XcursorImages* images = XcursorImagesCreate(1);
    XcursorImage* image = XcursorImageCreate(size, size);
    image->xhot = image->yhot = 0;
    for (int i = 0; i < size * size; ++i) image->pixels[i] = 0xFF000000u | static_cast<unsigned>(size);
    images->images[0] = image;
    images->nimage = 1;
    ASSERT_TRUE(XcursorFilenameSaveImages((cursors + "/" + name).c_str(), images));
    XcursorImagesDestroy(images);
    size += 4;
  }
}

class X11Cursors : public X11Desktop, public ::testing::WithParamInterface<bool> {};

TEST_P(X11Cursors, ThePointerShowsTheFrameUnderIt) {
  bool themed = GetParam();
  support::PrivateDir dir("cursors");
  if (themed) MakeCursorTheme(dir.path());
  // The test's own font cursors, made for comparison, as the server has them: Xlib
  // would otherwise take them from the desktop's theme.
  else setenv("XCURSOR_CORE", "1", 1);
  int event = 0, error = 0;
  if (!XFixesQueryExtension(dpy_, &event, &error)) GTEST_SKIP() << "the server has no XFixes";
  int major = 4, minor = 0;
  XFixesQueryVersion(dpy_, &major, &minor);
  unsigned long main = Launch({"XCURSOR_PATH=" + dir.path(), "XCURSOR_THEME=tavtest", "XCURSOR_SIZE=16"});
  ASSERT_TRUE(main);
  gdi::Rect r = WindowRect(dpy_, main);
  ASSERT_LT(r.right, 790);
  ASSERT_LT(r.bottom, 590);
  for (const Spot& spot : kSpots) {
    ShownCursor want;
    if (themed) {
      want.name = spot.name;
    } else {
      // The font's cursor as the server shows it on the bare root, beside our window.
      Cursor font = XCreateFontCursor(dpy_, spot.glyph);
      XDefineCursor(dpy_, DefaultRootWindow(dpy_), font);
      ASSERT_EQ(Xdo({"mousemove", "--sync", "795", "595"}), 0);
      want = CursorShown(dpy_);
      XUndefineCursor(dpy_, DefaultRootWindow(dpy_));
      XFreeCursor(dpy_, font);
    }
    int x = r.left + static_cast<int>(spot.fx * (r.width() - 1)) + spot.dx;
    int y = r.top + static_cast<int>(spot.fy * (r.height() - 1)) + spot.dy;
    ASSERT_EQ(Xdo({"mousemove", "--sync", std::to_string(x), std::to_string(y)}), 0);
    ShownCursor shown;
    for (int i = 0; i < 100; ++i, Sleep(10)) {
      shown = CursorShown(dpy_);
      if (themed ? shown.name == want.name : shown.pixels == want.pixels) break;
    }
    if (themed) {
      EXPECT_EQ(shown.name, want.name) << "over the " << spot.where;
    } else {
      EXPECT_TRUE(shown.width == want.width && shown.height == want.height && shown.pixels == want.pixels)
          << "over the " << spot.where << ": not the server's own cursor";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ThemeOrFont, X11Cursors, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "FromTheTheme" : "FromTheCursorFont");
                         });

// The first row below the caption of an active window: where its menu bar begins.
int CaptionBottom(Display* dpy, unsigned long window) {
  gdi::Rect r = WindowRect(dpy, window);
  int x = r.left + r.width() / 2;
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, r.top, 1, 60, AllPlanes, ZPixmap);
  if (!img) return -1;
  int y = 0;
  while (y < 60 && (XGetPixel(img, 0, y) & 0xFFFFFF) != kActiveCaption) ++y;
  while (y < 60 && (XGetPixel(img, 0, y) & 0xFFFFFF) == kActiveCaption) ++y;
  XDestroyImage(img);
  return y < 60 ? r.top + y : -1;
}

// The topmost window on the root: what nothing covers.
unsigned long TopmostOnRoot(Display* dpy) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  unsigned long top = 0;
  if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n) && n) top = children[n - 1];
  if (children) XFree(children);
  return top;
}

// A session under a window manager that decorates windows itself: a second frame
// round ours is its choice, but our screen coordinates stay true.
class X11Managed : public X11Desktop, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    X11Desktop::SetUp();
    if (IsSkipped()) return;
    std::string why;
    if (!StartWindowManager(xvfb_, GetParam(), manager_, why)) GTEST_SKIP() << why;
  }
  process::Child manager_;

  // Opens the "Colors" menu from the menu bar with a click; the menu's window, 0 if none.
  unsigned long OpenColorsMenu(unsigned long main) {
    gdi::Rect r = WindowRect(dpy_, main);
    int bar = CaptionBottom(dpy_, main);
    if (bar < 0) return 0;
    clickX_ = r.left + 14;
    clickY_ = bar + 6;
    Xdo({"mousemove", "--sync", std::to_string(clickX_), std::to_string(clickY_), "click", "1"});
    for (int i = 0; i < 200; ++i, Sleep(10))
      for (unsigned long w : WindowsOf(dpy_, children_.back().pid()))
        if (OverrideRedirect(dpy_, w)) return w;
    return 0;
  }
  int clickX_ = 0, clickY_ = 0;
};

TEST_P(X11Managed, MenusShowOnTopBelowTheirItemAndACaptionDragMovesByTheDrag) {
  unsigned long main = Launch();
  ASSERT_TRUE(main);
  ASSERT_EQ(Xdo({"windowfocus", "--sync", std::to_string(main)}), 0);
  ASSERT_TRUE(CaptionsBecome(dpy_, {main}, {true}));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round ? "after the drag" : "before the drag");
    unsigned long menu = OpenColorsMenu(main);
    ASSERT_NE(menu, 0u) << "no menu opened";
    Sleep(100);  // a late raise of the manager's frame would come by now
    XSync(dpy_, False);
    gdi::Rect m = WindowRect(dpy_, menu);
    EXPECT_EQ(TopmostOnRoot(dpy_), menu) << "the menu is covered";
    EXPECT_TRUE(m.left <= clickX_ && clickX_ < m.right) << m.left << ".." << m.right << " " << clickX_;
    EXPECT_TRUE(m.top > clickY_ && m.top < clickY_ + 20) << m.top << " " << clickY_;
    ASSERT_EQ(Xdo({"key", "Escape", "Escape"}), 0);  // the menu closed, then the menu bar left
    if (round) break;

    gdi::Rect before = WindowRect(dpy_, main);
    int x = before.left + before.width() / 2, y = before.top + 10;
    ASSERT_EQ(Xdo({"mousemove", "--sync", std::to_string(x), std::to_string(y), "mousedown", "1"}), 0);
    for (int step = 1; step <= 4; ++step)
      ASSERT_EQ(Xdo({"mousemove", "--sync", std::to_string(x + 10 * step), std::to_string(y + 8 * step)}), 0);
    ASSERT_EQ(Xdo({"mouseup", "1"}), 0);
    gdi::Rect after;
    for (int i = 0; i < 100; ++i, Sleep(10)) {
      after = WindowRect(dpy_, main);
      if (after.left == before.left + 40 && after.top == before.top + 32) break;
    }
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, 32);
    EXPECT_EQ(after.width(), before.width());
    EXPECT_EQ(after.height(), before.height());
  }
}

// A second copy asks for no place, as the first did not: the manager puts it where it
// does not hide the first.
TEST_P(X11Managed, ASecondCopyOpensElsewhere) {
  unsigned long a = Launch(), b = Launch();
  ASSERT_TRUE(a && b);
  gdi::Rect ra = WindowRect(dpy_, a), rb = WindowRect(dpy_, b);
  EXPECT_FALSE(ra.left == rb.left && ra.top == rb.top) << "both at " << ra.left << "," << ra.top;
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, X11Managed, ::testing::Values("twm", "openbox"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace
}  // namespace x11test
