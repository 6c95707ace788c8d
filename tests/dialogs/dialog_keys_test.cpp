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
