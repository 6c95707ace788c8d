// The menu calls: GetMenu, CheckMenuItem and the mark it draws, GetSystemMenu's copy
// for each window, ChangeMenu appending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/menus/menu_fixture.h"

namespace {

using namespace menutest;

// id, text and flags of each item, as one line.
std::string Describe(HMENU menu) {
  std::string out;
  for (const examine::MenuItemInfo& i : examine::MenuItems(menu)) {
    if (i.flags & MF_SEPARATOR) {
      out += "---|";
      continue;
    }
    out += std::to_string(i.id) + " " + i.text + ((i.flags & MF_GRAYED) ? " grayed" : "") + "|";
  }
  return out;
}

TEST(MenuCalls, CheckMenuItemByCommandReturnsThePreviousState) {
  Session s;
  s.prepare = [](HWND h) {
    HMENU bar = GetMenu(h);
    ASSERT_NE(bar, 0);
    // The fixture has checked 108, as the program does.
    EXPECT_EQ(CheckMenuItem(bar, 108, MF_CHECKED), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 108, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 108, MF_UNCHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 109, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 109, MF_CHECKED), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 107, MF_CHECKED), -1);  // no such item
    EXPECT_EQ(CheckMenuItem(0, 108, MF_CHECKED), -1);
  };
  RunSession(s, "");
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
}

// The dark pixels in the check-mark column of the open pop-up's items.
int MarkPixels(const char* item) {
  std::optional<gdi::Rect> r = examine::OpenMenuItemRect(item);
  if (!r) return -1;
  int dark = 0;
  for (int y = r->top; y < r->bottom; ++y)
    for (int x = r->left; x < r->left + examine::Metrics().popupCheckColumn; ++x)
      if ((harness::PixelAt(x, y) & 0xFF) < 0x80) ++dark;
  return dark;
}

class CheckMark : public testing::TestWithParam<WORD> {};

TEST_P(CheckMark, IsDrawnOnTheCheckedItemOnly) {
  const WORD checked = GetParam();
  int onBlack = -1, onWhite = -1;
  Session s;
  s.prepare = [&](HWND h) {
    CheckMenuItem(GetMenu(h), 108, MF_UNCHECKED);
    CheckMenuItem(GetMenu(h), checked, MF_CHECKED);
  };
  s.look = [&](HWND) {
    onBlack = MarkPixels("Black on White");
    onWhite = MarkPixels("White on Black");
  };
  RunSession(s, "menu Colors\n" + kLookLine);
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(checked == 108 ? onWhite : onBlack, 0);
  EXPECT_GT(checked == 108 ? onBlack : onWhite, 10);
}

INSTANTIATE_TEST_SUITE_P(Menus, CheckMark, testing::Values(108, 109));

TEST(MenuCalls, EachWindowHasItsOwnSystemMenu) {
  Session s;
  s.prepare = [](HWND h) {
    HWND other = CreateWindow("TestWindow", "Other", kStyle, 0, 0, 0, 0, 0, 0, 1, nullptr);
    HMENU mine = GetSystemMenu(h, FALSE), theirs = GetSystemMenu(other, FALSE);
    ASSERT_NE(mine, 0);
    ASSERT_NE(theirs, 0);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(GetSystemMenu(h, FALSE), mine);  // the same copy each time
    // The standard items; what a window without minimise and maximise boxes cannot do
    // is grayed. The fixture has appended a separator and "About..." to `h`'s only.
    const std::string standard = "61728 Restore grayed|61456 Move|61440 Size|61472 Minimize grayed|"
                                 "61488 Maximize grayed|---|61536 Close|";
    EXPECT_EQ(Describe(theirs), standard);
    EXPECT_EQ(Describe(mine), standard + "---|110 About...|");
    // A check in one copy leaves the other alone.
    EXPECT_EQ(CheckMenuItem(theirs, SC_MOVE, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(mine, SC_MOVE, MF_CHECKED), MF_UNCHECKED);
    // Reverting drops the changed copy; the next request makes a fresh one.
    GetSystemMenu(h, TRUE);
    EXPECT_EQ(Describe(GetSystemMenu(h, FALSE)), standard);
    EXPECT_EQ(Describe(theirs), standard);
  };
  RunSession(s, "");
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
}

// A pop-up is a window of its own on the screen: it may reach past its window's edges,
// and is kept on the screen, moving left at the right edge and going above its box or
// bar item at the bottom.
struct PlacementCase {
  const char* name;
  RECT window;  // left, top, width, height
  const char* open;
  // What to expect of the pop-up `p`, the window `w` and the screen `s`.
  bool (*holds)(const gdi::Rect& p, const gdi::Rect& w, const gdi::Rect& s);
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class PopupPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(PopupPlacement, StaysOnTheScreen) {
  const PlacementCase& c = GetParam();
  gdi::Rect popup, window, screenRect;
  gdi::Pixel belowWindow = 0;
  Session s;
  s.place = false;
  s.prepare = [&](HWND h) { MoveWindow(h, c.window.left, c.window.top, c.window.right, c.window.bottom, FALSE); };
  s.look = [&](HWND h) {
    for (HWND m : examine::AllWindows())
      if (std::optional<examine::WindowInfo> w = examine::Describe(m); w && w->visible && w->popupMenu)
        popup = w->rect;
    window = examine::Describe(h)->rect;
    screenRect = harness::CurrentScreen().screenRect();
    if (popup.bottom > window.bottom + 2) belowWindow = harness::PixelAt(popup.left, window.bottom + 1);
  };
  RunSession(s, std::string(c.open) + kLookLine);
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  ASSERT_FALSE(popup.empty());
  EXPECT_EQ(popup.intersect(screenRect), popup);
  EXPECT_TRUE(c.holds(popup, window, screenRect));
  if (std::string(c.name) == "PastTheWindowsBottom") {
    EXPECT_EQ(belowWindow, 0x000000u);  // the pop-up's border, on the desktop
  }
}

INSTANTIATE_TEST_SUITE_P(
    Menus, PopupPlacement,
    testing::Values(
        PlacementCase{"PastTheWindowsBottom", {40, 30, 200, 60}, "key Alt+Space\n",
                      [](const gdi::Rect& p, const gdi::Rect& w, const gdi::Rect&) {
                        return p.left == w.left + Border() && p.bottom > w.bottom;
                      }},
        PlacementCase{"AtTheScreensRightEdge", {580, 30, 200, 200}, "key Alt+Space\n",
                      [](const gdi::Rect& p, const gdi::Rect&, const gdi::Rect& s) { return p.right == s.right; }},
        PlacementCase{"AtTheScreensBottom", {40, 400, 300, 200}, "menu Colors\n",
                      [](const gdi::Rect& p, const gdi::Rect& w, const gdi::Rect&) {
                        // Above "Colors": its bottom border just over the bar item.
                        return p.bottom == w.top + Border() + CaptionHeight() && p.left == w.left + Border();
                      }}),
    [](const testing::TestParamInfo<PlacementCase>& i) { return i.param.name; });

}  // namespace
