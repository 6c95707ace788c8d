// The dialog's keyboard: Tab and Shift+Tab among the tab stops, the arrow keys within
// a group (clicking the radio button they land on), Space on the focused button,
// Enter and Escape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dialogs/dialog_fixture.h"

namespace {

using dlgtest::Command;
using dlgtest::kLookLine;
using dlgtest::RunSession;
using dlgtest::Session;

constexpr Command Clicked(WORD id) { return {id, BN_CLICKED, true}; }

struct KeyCase {
  const char* name;
  const char* templateName;
  SHORT startFocus;  // given by the procedure (WM_INITDIALOG returns 0); 0: the first tab stop
  std::string keys;
  int endFocus;
  std::vector<Command> commands;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DialogKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeys, MoveTheFocusAndSendCommands) {
  const KeyCase& c = GetParam();
  Session s;
  s.templateName = c.templateName;
  s.proc = [&](HWND h, WORD m, WORD, LONG) -> BOOL {
    if (m != WM_INITDIALOG) return FALSE;
    if (!c.startFocus) return TRUE;
    SetFocus(GetDlgItem(h, c.startFocus));
    return FALSE;
  };
  int focus = 0;
  s.look = [&](HWND dialog) {
    focus = dlgtest::FocusedId(dialog);
    EndDialog(dialog, 1);
  };
  RunSession(s, c.keys + kLookLine);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(focus, c.endFocus);
  EXPECT_EQ(s.commands, c.commands);
}

// "UnitsBox": tab stops Pixels (105) and Cancel (2); groups {105, 106, 107} and
// {Ok (1, a radio button), Cancel}; no default push button.
// "AboutBox": its one tab stop and default push button is Ok (1); it has no id 2.
INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeys,
    testing::Values(
        KeyCase{"TabToNextTabStop", "UnitsBox", 0, "key Tab\n", 2, {}},
        KeyCase{"TabGoesRound", "UnitsBox", 0, "key Tab\nkey Tab\n", 105, {}},
        KeyCase{"ShiftTabGoesBack", "UnitsBox", 0, "key Shift+Tab\n", 2, {}},
        KeyCase{"ShiftTabThenTab", "UnitsBox", 2, "key Shift+Tab\nkey Tab\n", 2, {}},
        KeyCase{"TabFromInsideAGroup", "UnitsBox", 106, "key Tab\n", 2, {}},
        KeyCase{"DownClicksTheNextRadio", "UnitsBox", 0, "key Down\n", 106, {Clicked(106)}},
        KeyCase{"UpGoesRoundTheGroup", "UnitsBox", 0, "key Up\n", 107, {Clicked(107)}},
        KeyCase{"RightThenLeft", "UnitsBox", 106, "key Right\nkey Left\n", 106, {Clicked(107), Clicked(106)}},
        KeyCase{"DownStaysInTheGroup", "UnitsBox", 107, "key Down\n", 105, {Clicked(105)}},
        KeyCase{"UpFromCancelClicksOk", "UnitsBox", 2, "key Up\n", 1, {Clicked(1)}},
        KeyCase{"DownOntoAPushButtonSendsNothing", "UnitsBox", 1, "key Down\n", 2, {}},
        KeyCase{"SpaceClicksTheRadio", "UnitsBox", 0, "key Space\n", 105, {Clicked(105)}},
        KeyCase{"SpaceClicksThePushButton", "UnitsBox", 2, "key Space\n", 2, {Clicked(2)}},
        KeyCase{"EnterWithoutDefaultButtonIsOk", "UnitsBox", 2, "key Enter\n", 2, {Clicked(1)}},
        KeyCase{"EscapeIsCancel", "UnitsBox", 0, "key Escape\n", 105, {Clicked(2)}},
        KeyCase{"AboutTabStaysOnOk", "AboutBox", 0, "key Tab\nkey Shift+Tab\nkey Down\n", 1, {}},
        KeyCase{"AboutEnter", "AboutBox", 0, "key Enter\n", 1, {Clicked(1)}},
        KeyCase{"AboutSpace", "AboutBox", 0, "key Space\n", 1, {Clicked(1)}},
        // No control 2: the command comes from no control.
        KeyCase{"AboutEscape", "AboutBox", 0, "key Escape\n", 1, {Command{2, BN_CLICKED, true}}}),
    [](const testing::TestParamInfo<KeyCase>& i) { return i.param.name; });

// A control that asks for keys with its WM_GETDLGCODE answer gets them instead of the
// dialog. "TakerBox": the control (10, a tab stop and first), then Ok (1, a tab stop).
struct WantCase {
  const char* name;
  LONG dialogCode;  // the control's answer to WM_GETDLGCODE
  std::string keys;
  std::vector<WORD> heard;  // the keys that reached the control, WM_KEYDOWN's wParam
  int endFocus;
  std::vector<Command> commands;
};
void PrintTo(const WantCase& c, std::ostream* os) { *os << c.name; }

class ControlWants : public testing::TestWithParam<WantCase> {};

TEST_P(ControlWants, KeysItAsksForAndNoOthers) {
  const WantCase& c = GetParam();
  std::vector<uint8_t> image = dlgtest::ImageWithDialog(
      "TAKERBOX",
      dlgtest::DialogTemplateBytes(
          WS_POPUP | WS_DLGFRAME, 10, 10, 120, 40, "",
          {{5, 5, 40, 14, 10, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP, "Taker", ""},
           {60, 5, 40, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, "button", "Ok"}}));
  kernel::SetResourceImageForTesting(image);
  Session s;
  s.templateName = "TakerBox";
  s.prepare = [](HINSTANCE instance) {
    WNDCLASS wc{};
    wc.lpfnWndProc = harness::TESTWNDPROC;
    wc.hInstance = instance;
    wc.lpszClassName = "Taker";
    RegisterClass(&wc);
  };
  std::vector<WORD> heard;
  s.controlProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    if (m == WM_GETDLGCODE) return c.dialogCode;
    if (m == WM_KEYDOWN) heard.push_back(w);
    return DefWindowProc(h, m, w, l);
  };
  int focus = 0;
  s.look = [&](HWND dialog) {
    focus = dlgtest::FocusedId(dialog);
    EndDialog(dialog, 1);
  };
  RunSession(s, c.keys + kLookLine);
  kernel::RestoreResourceImage();
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(heard, c.heard);
  EXPECT_EQ(focus, c.endFocus);
  EXPECT_EQ(s.commands, c.commands);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ControlWants,
    testing::Values(WantCase{"NothingWantedTabMovesOn", 0, "key Tab\n", {}, 1, {}},
                    WantCase{"WantTabGetsTab", DLGC_WANTTAB, "key Tab\n", {VK_TAB}, 10, {}},
                    WantCase{"WantTabGetsShiftTab", DLGC_WANTTAB, "key Shift+Tab\n", {VK_SHIFT, VK_TAB}, 10, {}},
                    WantCase{"WantTabLeavesEnterToTheDialog", DLGC_WANTTAB, "key Enter\n", {}, 10, {Clicked(1)}},
                    WantCase{"WantArrowsGetsArrows", DLGC_WANTARROWS, "key Down\nkey Left\n", {VK_DOWN, VK_LEFT}, 10, {}},
                    WantCase{"WantArrowsLeavesTabToTheDialog", DLGC_WANTARROWS, "key Tab\n", {}, 1, {}},
                    WantCase{"WantAllKeysGetsEnterAndEscape",
                             DLGC_WANTALLKEYS,
                             "key Enter\nkey Escape\nkey Tab\n",
                             {VK_RETURN, VK_ESCAPE, VK_TAB},
                             10,
                             {}}),
    [](const testing::TestParamInfo<WantCase>& i) { return i.param.name; });

TEST(DialogKeys, EnterGivesTheDefaultPushButtonsCommand) {
  // "Ok" (1) is an ordinary push button here, "Go" (7) the default one.
  std::vector<uint8_t> image = dlgtest::ImageWithDialog(
      "KEYSBOX",
      dlgtest::DialogTemplateBytes(
          WS_POPUP | WS_DLGFRAME, 10, 10, 120, 40, "",
          {{5, 5, 40, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, "button", "Ok"},
           {60, 5, 40, 14, 7, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "button", "Go"}}));
  kernel::SetResourceImageForTesting(image);
  Session s;
  s.templateName = "KeysBox";
  s.look = [](HWND dialog) { EndDialog(dialog, 1); };
  RunSession(s, "key Enter\n" + kLookLine);
  kernel::RestoreResourceImage();
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(s.commands, std::vector<Command>{Clicked(7)});
}

TEST(DialogKeys, OwnerTakesNoKeys) {
  // A key that reaches the disabled owner's queue while the dialog runs goes nowhere.
  Session s;
  int looks = 0;
  s.look = [&](HWND dialog) {
    if (++looks == 1) PostMessage(s.owner, WM_KEYDOWN, VK_F10, 0);
    else EndDialog(dialog, 1);
  };
  RunSession(s, kLookLine + kLookLine);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(looks, 2);
  EXPECT_EQ(s.ownerKeysInside, 0);
}

}  // namespace
