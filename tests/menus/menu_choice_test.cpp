// Choosing from the menu bar, its pop-ups and the system menu, with the mouse and with
// the keyboard: each way sends exactly one message with the item's id, and only once
// the menu is off the screen; Escape and grayed items send nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <optional>
#include <vector>

#include "tests/menus/menu_fixture.h"

namespace {

using namespace menutest;

// The script is made when the case runs: the places it points at come from the
// metrics, which need the system font.
struct ChoiceCase {
  const char* name;
  std::function<std::string()> script;
  std::vector<WORD> commands;
  std::vector<WORD> sysCommands;  // before the runner's own Close at the end
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class Choosing : public testing::TestWithParam<ChoiceCase> {};

TEST_P(Choosing, SendsOneMessageWithTheItemsIdOnceTheMenuIsGone) {
  const ChoiceCase& c = GetParam();
  Session s;
  RunSession(s, c.script());
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(s.run.err, "");
  EXPECT_EQ(s.commands, c.commands);
  std::vector<WORD> sys = c.sysCommands;
  sys.push_back(SC_CLOSE);
  EXPECT_EQ(s.sysCommands, sys);
  EXPECT_FALSE(s.commandUnderMenu);
}

std::function<std::string()> Lines(const char* text) {
  return [text] { return std::string(text); };
}

INSTANTIATE_TEST_SUITE_P(
    Menus, Choosing,
    testing::Values(
        ChoiceCase{"ClickAndClick", Lines("menu Colors \"White on Black\"\n"), {109}, {}},
        ChoiceCase{"BarItemWithoutPopUp", Lines("menu Units\n"), {111}, {}},
        // The second press comes within the double-click time: a press all the same.
        ChoiceCase{"BarItemTwiceQuickly", Lines("menu Units\nmenu Units\n"), {111, 111}, {}},
        ChoiceCase{"PressDragRelease",
                   [] { return "drag " + At(ColorsItem()) + " " + At(ColorsPopupItem(1)) + "\n"; },
                   {109},
                   {}},
        ChoiceCase{"ReleasedAwayFromTheMenus",
                   [] { return "drag " + At(ColorsItem()) + " " + At({kLeft + 300, kTop + 250}) + "\n"; },
                   {},
                   {}},
        ChoiceCase{"ClickAway", [] { return "menu Colors\nmouse " + At({kLeft + 300, kTop + 250}) + "\n"; }, {}, {}},
        ChoiceCase{"F10ArrowsEnter", Lines("key F10\nkey Down\nkey Down\nkey Enter\n"), {109}, {}},
        ChoiceCase{"AltRightEnter", Lines("key Alt\nkey Right\nkey Enter\n"), {111}, {}},
        // Right from the last bar item goes round to the system-menu box; Up from the
        // first item of a pop-up round to its last.
        ChoiceCase{"AltRoundToTheSystemMenu", Lines("key Alt\nkey Right\nkey Right\nkey Down\nkey Up\nkey Enter\n"),
                   {},
                   {kAbout}},
        ChoiceCase{"AltSpaceUpEnter", Lines("key Alt+Space\nkey Up\nkey Enter\n"), {}, {kAbout}},
        ChoiceCase{"SystemMenuByMouse", Lines("sysmenu About...\n"), {}, {kAbout}},
        ChoiceCase{"EscapeBacksOut", Lines("menu Colors\nkey Escape\nkey Escape\n"), {}, {}},
        ChoiceCase{"EscapeFromTheKeyboard", Lines("key F10\nkey Down\nkey Escape\nkey Escape\n"), {}, {}},
        ChoiceCase{"AltAgainLeavesTheMenu", Lines("key F10\nkey Alt\nkey Enter\n"), {}, {}},
        ChoiceCase{"GrayedByKeyboard", Lines("key Alt+Space\nkey Enter\n"), {}, {}},  // "Restore"
        ChoiceCase{"GrayedByMouse", Lines("sysmenu Maximize\n"), {}, {}}),
    [](const testing::TestParamInfo<ChoiceCase>& i) { return i.param.name; });

TEST(Choosing, InitMessagesComeBeforeThePopUpShows) {
  Session s;
  HMENU bar = 0, colors = 0, system = 0;
  s.prepare = [&](HWND h) {
    bar = GetMenu(h);
    colors = examine::MenuItems(bar)[0].popup;
    system = GetSystemMenu(h, FALSE);
  };
  RunSession(s, "menu Colors \"White on Black\"\nkey Alt+Space\nkey Escape\nkey Escape\n");
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  // Then the runner's own Alt+Space for Close.
  std::vector<Heard> want{{WM_INITMENU, bar, 0},    {WM_INITMENUPOPUP, colors, MAKELONG(0, 0)},
                                    {WM_INITMENU, bar, 0},    {WM_INITMENUPOPUP, system, MAKELONG(0, 1)},
                                    {WM_INITMENU, bar, 0},    {WM_INITMENUPOPUP, system, MAKELONG(0, 1)}};
  EXPECT_EQ(s.inits, want);
}

TEST(Choosing, EscapeClosesThePopUpThenTheMenuAndNothingTakesTheActivation) {
  struct Seen {
    bool open;
    bool popup;
    std::optional<int> selected;  // the bar item shown selected
    bool stillActive;  // the pop-up takes neither the activation nor the focus
  };
  std::vector<Seen> seen;
  Session s;
  s.look = [&](HWND h) {
    seen.push_back({examine::MenuIsOpen(), MenuWindowShown(), examine::SelectedMenuBarItem(h),
                    GetActiveWindow() == h && GetFocus() == h});
  };
  RunSession(s, "menu Colors\n" + kLookLine + "key Escape\n" + kLookLine + "key Escape\n" + kLookLine);
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].open && seen[0].popup);
  EXPECT_EQ(seen[0].selected, 0);
  EXPECT_TRUE(seen[1].open && !seen[1].popup);  // "Colors" still selected on the bar
  EXPECT_EQ(seen[1].selected, 0);
  EXPECT_FALSE(seen[2].open || seen[2].popup);
  EXPECT_EQ(seen[2].selected, std::nullopt);
  for (const Seen& k : seen) EXPECT_TRUE(k.stillActive);
}

// Two presses on the system-menu box: within the double-click time they close the
// window (the second press comes while the menu that the first opened is up);
// further apart the second only closes the menu.
class DoubleClick : public testing::TestWithParam<bool> {};

TEST_P(DoubleClick, OnTheSystemBoxClosesTheWindowOnlyWhenQuick) {
  bool quick = GetParam();
  const std::string click = "mouse " + At(SystemBox()) + "\n";
  Session s;
  // Each line, a comment too, is 100 ms of the runner's clock.
  RunSession(s, click + (quick ? "" : "#\n#\n#\n#\n#\n") + click + kLookLine);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(s.run.err, "");
  EXPECT_EQ(s.sysCommands, std::vector<WORD>{SC_CLOSE});
  EXPECT_TRUE(s.closed);
  // Quick: gone before the look; slow: closed by the runner at the end.
  EXPECT_EQ(s.looks, quick ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Menus, DoubleClick, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Quick" : "Slow"; });

TEST(Closing, AltF4ClosesWithoutOpeningTheMenu) {
  Session s;
  RunSession(s, "key Alt+F4\n" + kLookLine);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(s.run.err, "");
  EXPECT_EQ(s.sysCommands, std::vector<WORD>{SC_CLOSE});
  EXPECT_TRUE(s.closed);
  EXPECT_TRUE(s.inits.empty());
  EXPECT_EQ(s.looks, 0);
}

// Move and Size from the system menu: the arrow keys move the window by 8 pixels, or
// pick an edge and then move it; Enter keeps the result and Escape undoes it.
struct MoveSizeCase {
  const char* name;
  const char* item;
  std::vector<const char*> keys;
  int dx, dy, dw, dh;
};
void PrintTo(const MoveSizeCase& c, std::ostream* os) { *os << c.name; }

class KeyboardMoveSize : public testing::TestWithParam<MoveSizeCase> {};

TEST_P(KeyboardMoveSize, ArrowsMoveOrSizeEnterKeepsEscapeUndoes) {
  const MoveSizeCase& c = GetParam();
  std::string script = std::string("sysmenu ") + c.item + "\n";
  for (const char* key : c.keys) script += std::string("key ") + key + "\n";
  RECT r{};
  Session s;
  s.look = [&](HWND h) { GetWindowRect(h, &r); };
  RunSession(s, script + kLookLine);
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(r.left, kLeft + c.dx);
  EXPECT_EQ(r.top, kTop + c.dy);
  EXPECT_EQ(r.right - r.left, kWidth + c.dw);
  EXPECT_EQ(r.bottom - r.top, kHeight + c.dh);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, KeyboardMoveSize,
    testing::Values(MoveSizeCase{"Move", "Move", {"Right", "Right", "Down", "Enter"}, 16, 8, 0, 0},
                    MoveSizeCase{"MoveUndone", "Move", {"Left", "Up", "Escape"}, 0, 0, 0, 0},
                    // The first arrow picks the edge, the next ones move it.
                    MoveSizeCase{"SizeRightEdge", "Size", {"Right", "Right", "Right", "Enter"}, 0, 0, 16, 0},
                    MoveSizeCase{
                        "SizeTopLeftCorner", "Size", {"Left", "Up", "Left", "Up", "Up", "Enter"}, -8, -16, 8, 16},
                    MoveSizeCase{"SizeUndone", "Size", {"Down", "Down", "Down", "Escape"}, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<MoveSizeCase>& i) { return i.param.name; });

}  // namespace
