// The X11 screen's decisions that need no server: which monitor's size a window gets,
// which virtual key an X key is, the icon as the desktop gets it, the hints the window
// manager reads, and how bursts of events fold together.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "platform/screen/keysym_keys.h"
#include "platform/screen/x11/x11_events.h"
#include "platform/screen/x11/x11_hints.h"
#include "platform/screen/x11/x11_meeting_name.h"
#include "platform/screen/x11/x11_pending_input.h"
#include "platform/screen/x11/x11_screen.h"
#include "platform/screen/x11/x11_startup.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace {

using screen::Metrics;
using screen::MonitorInfo;

// Each row's expected Metrics reads width and height in pixels, then in millimetres. SelectMetrics
// tries the window's centre first, then the largest overlap, then the first monitor listed; the
// screen's figures stand in when the chosen monitor has no millimetres or the list is empty. A
// window from x 1500 to 2700 has its centre at 2100, past the border at 1920, so it gets the right
// monitor.
TEST(X11Metrics, ComeFromTheMonitorShowingTheWindowElseFromTheScreen) {
  const Metrics screenWide{3840, 1080, 1016, 286};
  const MonitorInfo left{{0, 0, 1920, 1080}, 527, 296, false};
  const MonitorInfo right{{1920, 0, 3840, 1080}, 600, 340, false};
  // Zero millimetres mean the size is unknown. The screen's metrics then replace the whole answer,
  // pixels included: the row expects 3840 by 1080, not this monitor's 1920 by 1080, so pixels and
  // millimetres still describe the same surface.
  const MonitorInfo unsized{{1920, 0, 3840, 1080}, 0, 0, false};
  // The rectangle is already turned, 1080 by 1920, while the millimetres are still those of the
  // upright panel. Only the millimetres may be swapped, to 296 by 527.
  const MonitorInfo turned{{1920, 0, 3000, 1920}, 527, 296, true};
  struct Case {
    const char* what;
    std::vector<MonitorInfo> monitors;
    gdi::Rect where;
    Metrics screen;
    Metrics want;
  } cases[] = {
      {"centre on the left monitor", {left, right}, {100, 100, 700, 500}, screenWide, {1920, 1080, 527, 296}},
      {"centre on the right one, though it starts on the left",
       {left, right},
       {1500, 100, 2700, 500},
       screenWide,
       {1920, 1080, 600, 340}},
      {"centre off every monitor: the one it overlaps most",
       {left, right},
       {1800, -900, 2200, 100},
       screenWide,
       {1920, 1080, 600, 340}},
      {"off every monitor: the first", {right, left}, {-5000, -5000, -4000, -4000}, screenWide, {1920, 1080, 600, 340}},
      {"a monitor with no size: the screen's", {left, unsized}, {2000, 100, 2600, 500}, screenWide, screenWide},
      {"no RandR: the screen's", {}, {100, 100, 700, 500}, screenWide, screenWide},
      {"no size anywhere: zero millimetres", {unsized}, {2000, 100, 2600, 500}, {800, 600, 0, 0}, {800, 600, 0, 0}},
      {"turned on its side: millimetres the other way",
       {turned},
       {2000, 100, 2600, 500},
       screenWide,
       {1080, 1920, 296, 527}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Metrics m = screen::SelectMetrics(c.monitors, c.screen, c.where);
    EXPECT_EQ(m.widthPixels, c.want.widthPixels);
    EXPECT_EQ(m.heightPixels, c.want.heightPixels);
    EXPECT_EQ(m.widthMm, c.want.widthMm);
    EXPECT_EQ(m.heightMm, c.want.heightMm);
  }
}

// The primary is known by being first in the list; no field of MonitorInfo marks it here. The
// result is the monitor's whole rectangle, or the screen's when there are no monitors.
TEST(X11Placement, DefaultWindowsGoToThePointersMonitorElseThePrimary) {
  const MonitorInfo primary{{1920, 0, 3840, 1080}, 527, 296, false};
  const MonitorInfo other{{0, 0, 1920, 1200}, 527, 296, false};
  // The primary ends at y 1080 and the screen at 1200, which leaves a strip below the primary that
  // belongs to no monitor. The point 3000,1150 lies in it.
  const gdi::Rect screenWide{0, 0, 3840, 1200};
  EXPECT_EQ(screen::PlacementMonitor({primary, other}, 100, 100, screenWide), other.rect);
  EXPECT_EQ(screen::PlacementMonitor({primary, other}, 2000, 100, screenWide), primary.rect);
  EXPECT_EQ(screen::PlacementMonitor({primary, other}, 3000, 1150, screenWide), primary.rect);  // between them
  EXPECT_EQ(screen::PlacementMonitor({}, 100, 100, screenWide), screenWide);
}

// Both cases of a letter give the capital's code, the keypad's Enter is the same key as Return,
// and left and right modifiers fold into one. A keysym with no virtual key, such as eacute, gives
// 0.
TEST(X11Keys, NameTheKeyNotTheCharacter) {
  struct Case {
    unsigned long keysym;
    WORD vk;
  } cases[] = {
      {XK_a, 'A'},
      {XK_Z, 'Z'},
      {XK_7, '7'},
      {XK_Return, VK_RETURN},
      {XK_KP_Enter, VK_RETURN},
      {XK_ISO_Left_Tab, VK_TAB},
      {XK_Escape, VK_ESCAPE},
      {XK_space, VK_SPACE},
      {XK_Alt_L, VK_MENU},
      {XK_Shift_R, VK_SHIFT},
      {XK_F4, VK_F4},
      {XK_F10, VK_F10},
      {XK_KP_Up, VK_UP},
      {XK_KP_3, 0x63},
      {XK_comma, 0xBC},
      {XK_eacute, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(screen::VirtualKeyForKeysym(c.keysym), c.vk) << "keysym " << c.keysym;
}

TEST(X11Icon, MaskAndImageGiveAlphaBlackAndWhite) {
  kernel::IconImage icon;
  icon.width = 2;
  icon.height = 2;
  // Pixel by pixel the pairs of AND and XOR are 0,0 for opaque black, 0,1 for opaque white, 1,0
  // for transparent and 1,1 for inverting the background. ARGB cannot invert, so the last becomes
  // opaque black.
  icon.andMask = {0, 0, 1, 1};
  icon.xorMask = {0, 1, 0, 1};
  EXPECT_EQ(screen::IconToArgb(icon), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF, 0x00000000, 0xFF000000}));
  icon.xorMask.pop_back();  // damaged: no picture rather than a wrong one
  EXPECT_TRUE(screen::IconToArgb(icon).empty());
}

// Nearest pixels only: a 4 by 4 picture of one-pixel columns stays columns of pure
// colours at each size, up and down.
TEST(X11Icon, ScalesWithoutBlurring) {
  const uint32_t a = 0xFF000000, b = 0xFFFFFFFF, c = 0x00000000, d = 0xFF000000 | 0x80;
  std::vector<uint32_t> picture;
  // One pixel at a time: GCC 12's Release build warns falsely of an overflow in the
  // insert of an initializer list here.
  for (int y = 0; y < 4; ++y)
    for (uint32_t pixel : {a, b, c, d}) picture.push_back(pixel);
  std::vector<uint32_t> up = screen::ScaleArgb(picture, 4, 4, 8);
  ASSERT_EQ(up.size(), 64u);
  for (int y = 0; y < 8; ++y)
    EXPECT_EQ(std::vector<uint32_t>(up.begin() + y * 8, up.begin() + y * 8 + 8),
              (std::vector<uint32_t>{a, a, b, b, c, c, d, d}));
  EXPECT_EQ(screen::ScaleArgb(picture, 4, 4, 2), (std::vector<uint32_t>{b, d, b, d}));
  std::vector<uint32_t> odd = screen::ScaleArgb(picture, 4, 4, 3);  // 64 to 48, say
  for (uint32_t p : odd) EXPECT_TRUE(p == a || p == b || p == c || p == d);
  EXPECT_TRUE(screen::ScaleArgb(picture, 4, 3, 8).empty());  // not the picture's size
}

// The icon goes to the server a band of rows at a time: the bands put together are the
// whole picture, whatever rows a band starts and ends on (rows copied from the one above
// included).
TEST(X11Icon, BandsOfRowsMakeTheWholePicture) {
  std::vector<uint32_t> picture(5 * 3);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = 0xFF000000u | static_cast<uint32_t>(i);
  for (int size : {2, 7, 16}) {
    std::vector<uint32_t> whole = screen::ScaleArgb(picture, 5, 3, size);
    for (int band : {1, 2, 3, size}) {
      std::vector<uint32_t> joined(whole.size());
      for (int row = 0; row < size; row += band)
        screen::ScaleArgbRowsInto(picture.data(), 5, 3, size, row, std::min(band, size - row),
                                  joined.data() + static_cast<size_t>(row) * size);
      EXPECT_EQ(joined, whole) << "size " << size << " band " << band;
    }
  }
}

TEST(X11Hints, DialogsKeepTheirSizeOverlappedWindowsTheirMinimum) {
  screen::TopLevel t;
  // The right edge moves from 10 to 11. The rectangle is not widened to the minimum of 150, which
  // is passed on separately as a hint.
  t.rect = {10, 20, 10, 220};  // no width at all: X wants one pixel
  t.minTrackWidth = 150;
  t.minTrackHeight = 40;
  screen::NormalHints normal = screen::NormalHintsFor(t);
  EXPECT_EQ(normal.rect, (gdi::Rect{10, 20, 11, 220}));
  EXPECT_TRUE(normal.userPlaced);
  EXPECT_FALSE(normal.fixedSize);
  EXPECT_EQ(normal.minWidth, 150);
  EXPECT_EQ(normal.minHeight, 40);
  // The tracking minimum of 150 by 40 is still set, but a dialog's minimum comes from its own
  // rectangle.
  t.kind = screen::WindowKind::Dialog;
  t.rect = {0, 0, 300, 200};
  screen::NormalHints dialog = screen::NormalHintsFor(t);
  EXPECT_TRUE(dialog.fixedSize);
  EXPECT_EQ(dialog.minWidth, 300);
  EXPECT_EQ(dialog.minHeight, 200);
}

// What a manager and a task bar are told of each kind of window: a window placed by
// default leaves its place to the manager, a dialog stays out of task bars and pagers
// and goes by a name of its own.
TEST(X11Hints, DefaultPlacesAreTheManagersAndDialogsAreToldApart) {
  screen::TopLevel t;
  t.rect = {12, 12, 612, 462};
  t.defaultPlaced = true;
  EXPECT_FALSE(screen::NormalHintsFor(t).userPlaced);
  t.defaultPlaced = false;
  EXPECT_TRUE(screen::NormalHintsFor(t).userPlaced);

  struct Case {
    screen::WindowKind kind;
    bool modal;
    bool skip;  // task bars and pagers
  };
  for (const Case& c : {Case{screen::WindowKind::Normal, false, false}, Case{screen::WindowKind::Dialog, true, true},
                        Case{screen::WindowKind::Dialog, false, true}}) {
    screen::NetWmStates s = screen::NetWmStatesFor(c.kind, c.modal);
    EXPECT_EQ(s.modal, c.modal);
    EXPECT_EQ(s.skipTaskbar, c.skip);
    EXPECT_EQ(s.skipPager, c.skip);
  }

  struct Named {
    screen::WindowKind kind;
    const char* title;
    const char* owner;
    const char* name;
  };
  for (const Named& n : {Named{screen::WindowKind::Dialog, "", "Owner", "Owner (dialog)"},
                         Named{screen::WindowKind::Dialog, "Units", "Owner", "Units"},
                         Named{screen::WindowKind::Dialog, "", "", ""},
                         Named{screen::WindowKind::Normal, "", "Owner", ""}}) {
    t.kind = n.kind;
    t.title = n.title;
    EXPECT_EQ(screen::NameFor(t, n.owner), n.name) << n.title << " / " << n.owner;
  }
}

// Exposures and configurations fold into an earlier entry for the same window even with other
// events in between, and keep that entry's place in the queue. Motion folds only into the newest
// entry, so that the pointer's position stays in order with what came around it.
TEST(X11PendingInput, BurstsFoldIntoTheirSumOrTheirLastWord) {
  using Kind = screen::InputEvent::Kind;
  screen::PendingInput q;
  screen::InputEvent move;
  move.kind = Kind::MouseMove;
  move.x = 1;
  q.pushMotion(move);
  move.x = 2;
  q.pushMotion(move);  // folds into the one before
  q.pushExposed(1, {0, 0, 10, 10});
  q.pushConfigured(1, {0, 0, 50, 50});
  q.pushExposed(1, {20, 20, 30, 30});  // joins the first exposure
  q.pushConfigured(1, {5, 5, 60, 60});  // replaces the first place
  q.pushExposed(2, {0, 0, 1, 1});
  move.x = 3;
  q.pushMotion(move);  // not folded: something came between
  screen::InputEvent close;
  close.kind = Kind::CloseRequest;
  close.window = 2;
  q.push(close);
  // Takes out both the exposure and the close request of window 2, and leaves window 1's entries
  // and the motions in order. Six entries become four.
  q.dropFor(2);  // window 2 went
  std::vector<screen::InputEvent> got;
  while (auto e = q.take()) got.push_back(*e);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].kind, Kind::MouseMove);
  EXPECT_EQ(got[0].x, 2);
  EXPECT_EQ(got[1].kind, Kind::Exposed);
  // The union is the bounding rectangle of both areas, so it also covers the gap between 10 and
  // 20.
  EXPECT_EQ(got[1].area, (gdi::Rect{0, 0, 30, 30}));
  EXPECT_EQ(got[2].kind, Kind::Configured);
  EXPECT_EQ(got[2].rect, (gdi::Rect{5, 5, 60, 60}));
  EXPECT_EQ(got[3].kind, Kind::MouseMove);
  EXPECT_EQ(got[3].x, 3);
}

TEST(X11Events, OnlyRealFocusChangesAndUnpaintedExposuresCount) {
  EXPECT_TRUE(screen::FocusLeaves(NotifyNormal, NotifyNonlinear));
  // Focus that really moves during a grab carries this mode, so it counts, unlike the grab's own
  // start and end below.
  EXPECT_TRUE(screen::FocusLeaves(NotifyWhileGrabbed, NotifyAncestor));
  EXPECT_FALSE(screen::FocusLeaves(NotifyGrab, NotifyNonlinear));    // a menu's keyboard grab
  EXPECT_FALSE(screen::FocusLeaves(NotifyUngrab, NotifyNonlinear));
  EXPECT_FALSE(screen::FocusLeaves(NotifyNormal, NotifyInferior));   // within our own window
  EXPECT_FALSE(screen::FocusLeaves(NotifyNormal, NotifyPointer));
  const gdi::Rect painted{0, 0, 100, 100};
  EXPECT_TRUE(screen::ExposureIsPainted(10, 11, painted, {5, 5, 50, 50}));
  // Equal numbers do not count as painted: the first must be strictly below the second, as 10 is
  // below 11.
  EXPECT_FALSE(screen::ExposureIsPainted(11, 11, painted, {5, 5, 50, 50}));   // after the picture
  EXPECT_FALSE(screen::ExposureIsPainted(10, 11, painted, {50, 50, 150, 60}));  // partly outside it
}

// Quotes and backslashes inside the id each get a backslash in front, so the closing quote stays
// unambiguous. The string compared has no terminating zero counted in its length.
TEST(X11Startup, TheRemoveMessageQuotesTheId) {
  EXPECT_EQ(screen::StartupRemoveMessage("launcher-42_TIME1234"), "remove: ID=\"launcher-42_TIME1234\"");
  EXPECT_EQ(screen::StartupRemoveMessage("a \"b\" \\c"), "remove: ID=\"a \\\"b\\\" \\\\c\"");
}

// Copies on one server meet however its display is spelt; the screen does not part
// them, another host or display does.
TEST(X11MeetingName, OneNamePerServerHoweverSpelt) {
  char own[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(gethostname(own, sizeof own), 0);
  const std::string host = own;
  struct Case {
    std::string display;
    std::string name;
  } cases[] = {
      {":143", "x11:143"},
      {":143.0", "x11:143"},
      {":143.1", "x11:143"},
      {"unix:143", "x11:143"},
      {"unix:143.2", "x11:143"},
      {"localhost:143", "x11:143"},
      {"LocalHost:143.0", "x11:143"},
      {"127.0.0.1:143", "x11:143"},
      {host + ":143", "x11:143"},
      {"unix/:143", "x11:143"},
      {"local/:143", "x11:143"},
      {"tcp/localhost:143", "x11:143"},
      {":0143", "x11:143"},
      {":144", "x11:144"},
      {"elsewhere:143", "x11:elsewhere:143"},
      {"Elsewhere:143.1", "x11:elsewhere:143"},
      {"tcp/elsewhere:143", "x11:elsewhere:143"},
      {"elsewhere::143", "x11?elsewhere::143"},
      {"/tmp/launch/org.x:0", "x11?/tmp/launch/org.x:0"},
      {":", "x11?:"},
      {":x", "x11?:x"},
      {":143.", "x11?:143."},
      {"", "x11?"},
  };
  for (const Case& c : cases) EXPECT_EQ(screen::X11MeetingName(c.display), c.name) << c.display;
}

}  // namespace
