// The menu bar of a narrow window: items that do not fit wrap onto further lines, the
// client area gives up the room they take, and the mouse, the keyboard and the pop-ups
// follow the lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/menus/menu_fixture.h"

namespace {

using namespace menutest;

constexpr WORD kUnits = 111;  // "Units", a command on the bar itself

// A window this wide, at kLeft, kTop, kHeight tall.
void Narrow(HWND h, int width) { MoveWindow(h, kLeft, kTop, static_cast<SHORT>(width), kHeight, TRUE); }

int BarTop() { return kTop + Border() + CaptionHeight(); }

// "Colors" and "Units" on one line, as wide as each is at any width.
struct ItemWidths {
  int colors = 0, units = 0;
};
ItemWidths MeasureItems(HWND h) {
  std::vector<gdi::Rect> r = examine::MenuBarItemRects(h);
  return r.size() == 2 ? ItemWidths{r[0].width(), r[1].width()} : ItemWidths{};
}

TEST(MenuBarWrap, ItemsThatDoNotFitStartTheNextLineAndTheClientAreaGivesWay) {
  struct Case {
    const char* what;
    int width;  // of the window, from the items' widths and the two borders
    int lines;
    bool unitsOnSecondLine;
  };
  Session s;
  s.look = [&](HWND h) {
    ItemWidths item = MeasureItems(h);
    ASSERT_GT(item.colors, 0);
    const int b = Border(), m = MenuBarHeight(), both = 2 * b + item.colors + item.units;
    const std::vector<Case> cases{
        {"wide", kWidth - 20, 1, false},
        {"just wide enough", both, 1, false},
        {"a pixel short", both - 1, 2, true},
        {"narrower than Colors", 2 * b + item.colors - 1, 2, true},
        {"just the frame", 2 * b, 2, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      s.sizes.clear();
      Narrow(h, c.width);
      std::optional<examine::WindowInfo> w = examine::Describe(h);
      ASSERT_TRUE(w);
      EXPECT_EQ(w->menuBarLines, c.lines);
      // The client area starts below the last line, and the window hears its new size.
      const int clientTop = BarTop() + c.lines * m;
      EXPECT_EQ(w->clientOnScreen.top, clientTop);
      EXPECT_EQ(w->clientOnScreen.bottom, kTop + kHeight - b);
      ASSERT_FALSE(s.sizes.empty());
      EXPECT_EQ(s.sizes.back().bottom, kTop + kHeight - b - clientTop);
      // Each item where the pointer finds it: inside the bar, its line a bar line high
      // but for the row below it.
      std::vector<gdi::Rect> items = examine::MenuBarItemRects(h);
      ASSERT_EQ(items.size(), 2u);
      const gdi::Rect bar{kLeft + b, BarTop(), kLeft + c.width - b, clientTop};
      const int unitsLeft = c.unitsOnSecondLine ? kLeft + b : kLeft + b + item.colors;
      const int unitsTop = c.unitsOnSecondLine ? BarTop() + m : BarTop();
      EXPECT_EQ(items[0], (gdi::Rect{kLeft + b, BarTop(), kLeft + b + item.colors, BarTop() + m - 1}).intersect(bar));
      EXPECT_EQ(items[1], (gdi::Rect{unitsLeft, unitsTop, unitsLeft + item.units, unitsTop + m - 1}).intersect(bar));
    }
  };
  RunSession(s, kLookLine);
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(s.looks, 1);
}

// A window 60 pixels wide: "Units" on the second line, reached by the mouse at the
// place the bar's rule gives and by the runner's `menu`, and from the keyboard with
// Right from "Colors" and back with Left.
TEST(MenuBarWrap, UnitsOnTheSecondLineIsReachedByMouseAndKeyboard) {
  std::vector<std::optional<int>> selected;
  Session s;
  s.prepare = [](HWND h) { Narrow(h, 60); };
  s.look = [&](HWND h) { selected.push_back(examine::SelectedMenuBarItem(h)); };
  const Point units{kLeft + Border() + examine::Metrics().menuBarItemPadding,
                    kTop + Border() + CaptionHeight() + MenuBarHeight() + MenuBarHeight() / 2};
  RunSession(s, "mouse " + At(units) + "\nmenu Units\nkey F10\n" + kLookLine + "key Right\n" + kLookLine +
                    "key Left\n" + kLookLine + "key Right\nkey Enter\n");
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(s.commands, (std::vector<WORD>{kUnits, kUnits, kUnits}));
  EXPECT_EQ(selected, (std::vector<std::optional<int>>{0, 1, 0}));
}

// "Colors" on the first of two lines drops its pop-up from the bottom of its own line,
// over "Units", not from the bottom of the bar.
TEST(MenuBarWrap, APopupDropsBelowItsItemOnItsOwnLine) {
  gdi::Rect colors, popup;
  Session s;
  s.prepare = [](HWND h) { Narrow(h, 60); };
  s.look = [&](HWND h) {
    colors = examine::MenuBarItemRects(h).at(0);
    for (HWND p : examine::AllWindows())
      if (std::optional<examine::WindowInfo> w = examine::Describe(p); w && w->popupMenu && w->visible)
        popup = w->screenRect;
  };
  RunSession(s, "menu Colors\n" + kLookLine);
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(colors.bottom, BarTop() + MenuBarHeight() - 1);
  EXPECT_EQ(popup.top, colors.bottom);
  EXPECT_EQ(popup.left, colors.left);
}

// A menu that changes takes its lines again: an item too long for the bar puts it on two
// lines and its removal back on one, each time with WM_SIZE. Sizing by the frame then
// stops at the system's minimum, not at the width of the bar's items, and the bar wraps.
TEST(MenuBarWrap, TheBarFollowsMenuChangesAndSizingStopsAtTheSystemMinimum) {
  constexpr WORD kLong = 300;
  const std::string longText(40, 'W');
  std::vector<int> lines, clientHeights, heard;
  examine::Size minimum;
  RECT dragged{};
  Session s;
  auto note = [&](HWND h) {
    lines.push_back(examine::Describe(h)->menuBarLines);
    clientHeights.push_back(examine::Describe(h)->clientOnScreen.height());
  };
  s.look = [&](HWND h) {
    if (s.looks == 1) {
      note(h);
      ChangeMenu(GetMenu(h), 0, longText.c_str(), kLong, MF_APPEND);
      note(h);
      ChangeMenu(GetMenu(h), kLong, nullptr, 0, MF_DELETE | MF_BYCOMMAND);
      note(h);
      for (const RECT& r : s.sizes) heard.push_back(r.bottom);
      ChangeMenu(GetMenu(h), 0, longText.c_str(), kLong, MF_APPEND);
      minimum = examine::MinTrackSize(h).value_or(examine::Size{});
    } else {
      GetWindowRect(h, &dragged);
      note(h);
    }
  };
  // The left edge pulled far to the right, past the minimum.
  RunSession(s, kLookLine + "drag " + At({kLeft + 1, kTop + kHeight / 2}) + " " +
                    At({kLeft + 1000, kTop + kHeight / 2}) + "\n" + kLookLine);
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  ASSERT_EQ(s.looks, 2);
  const int m = MenuBarHeight(), oneLine = kHeight - 2 * Border() - CaptionHeight() - m;
  // At the minimum "Colors" and "Units" share the first line, the long item the second.
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(clientHeights, (std::vector<int>{oneLine, oneLine - m, oneLine, oneLine - m}));
  EXPECT_EQ(heard, (std::vector<int>{oneLine - m, oneLine}));
  EXPECT_GT(minimum.width, 0);
  EXPECT_EQ(dragged.right - dragged.left, minimum.width);
  EXPECT_EQ(dragged.right, kLeft + kWidth);
}

}  // namespace
