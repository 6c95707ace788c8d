// DialogBox: building the dialog from its template, focus after WM_INITDIALOG, the
// modal run with its owner, its end, and the calls on its controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dialogs/dialog_fixture.h"

namespace {

using dlgtest::Command;
using dlgtest::kLookLine;
using dlgtest::RunSession;
using dlgtest::Session;

struct ControlSpec {
  SHORT id;
  const char* className;
  const char* text;
  gdi::Rect rect;  // in the dialog's client area, pixels
};

struct LayoutCase {
  const char* templateName;
  const char* caption;
  DWORD style;
  int width, height;  // of the client area
  std::vector<ControlSpec> controls;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.templateName; }

// Dialog units are 2 pixels both ways with the system font (8 wide, 16 high).
const LayoutCase kUnits{"UnitsBox",
                        "Tavrinel Units",
                        WS_POPUP | WS_CAPTION,
                        200,
                        180,
                        {{105, "button", "Pixels", {40, 10, 160, 40}},
                         {106, "button", "Millimeters", {40, 50, 160, 80}},
                         {107, "button", "Inches", {40, 90, 160, 120}},
                         {1, "button", "Ok", {20, 140, 84, 170}},
                         {2, "button", "Cancel", {116, 140, 180, 170}}}};
const LayoutCase kAbout{"AboutBox",
                        "",
                        WS_POPUP | WS_DLGFRAME,
                        288,
                        150,
                        {{-1, "static", "Tavrinel?", {74, 10, 210, 26}},
                         // 0 by 0 in the template: the icon's 64 by 64.
                         {-1, "static", "Tavrinel", {18, 46, 82, 110}},
                         {-1, "static", "A Windows Application", {0, 28, 288, 44}},
                         {-1, "static", "Version 1.00", {76, 68, 204, 84}},
                         {1, "button", "Ok", {106, 118, 170, 146}}}};

class DialogLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(DialogLayout, ControlsWhereTheTemplatePutsThem) {
  const LayoutCase& c = GetParam();
  Session s;
  s.templateName = c.templateName;
  s.look = [&](HWND dialog) {
    std::optional<examine::WindowInfo> d = examine::Describe(dialog);
    std::optional<examine::WindowInfo> o = examine::Describe(s.owner);
    ASSERT_TRUE(d && o);
    EXPECT_EQ(d->title, c.caption);
    EXPECT_EQ(d->style & (WS_POPUP | WS_CHILD | WS_CAPTION | WS_SYSMENU), c.style);
    EXPECT_TRUE(d->visible);
    EXPECT_EQ(d->owner, s.owner);
    // The client area's origin is the template's position from the owner's client area.
    gdi::Rect oc = o->clientOnScreen;
    gdi::Rect expected{oc.left + 40, oc.top + 40, oc.left + 40 + c.width, oc.top + 40 + c.height};
    EXPECT_EQ(d->clientOnScreen, expected);
    // Modal: the owner is disabled, the dialog active.
    EXPECT_FALSE(o->enabled);
    EXPECT_EQ(GetActiveWindow(), dialog);
    ASSERT_EQ(d->children.size(), c.controls.size());
    for (size_t i = 0; i < c.controls.size(); ++i) {
      const ControlSpec& want = c.controls[i];
      std::optional<examine::WindowInfo> k = examine::Describe(d->children[i]);
      ASSERT_TRUE(k);
      SCOPED_TRACE(want.text);
      EXPECT_EQ(static_cast<SHORT>(k->id), want.id);
      EXPECT_EQ(k->className, want.className);
      EXPECT_EQ(k->title, want.text);
      EXPECT_EQ(k->rect, want.rect);
      EXPECT_TRUE(k->visible);
      EXPECT_TRUE(k->style & WS_CHILD);
      EXPECT_EQ(k->parent, dialog);
    }
    EndDialog(dialog, 9);
  };
  RunSession(s, kLookLine);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  ASSERT_TRUE(s.opened);
  EXPECT_EQ(s.result, 9);
  // Gone, and the owner is itself again.
  EXPECT_EQ(s.windowsAfter, s.windowsBefore);
  EXPECT_TRUE(s.ownerEnabledAfter);
  EXPECT_TRUE(s.ownerActiveAfter);
  EXPECT_TRUE(s.ownerFocusedAfter);
}

LayoutCase LowerCaseName() {
  LayoutCase c = kUnits;
  c.templateName = "unitsbox";
  return c;
}

INSTANTIATE_TEST_SUITE_P(Templates, DialogLayout, testing::Values(kUnits, kAbout, LowerCaseName()),
                         [](const testing::TestParamInfo<LayoutCase>& i) {
                           return std::string(i.param.templateName) + (i.index == 2 ? "LowerCase" : "");
                         });

struct FocusCase {
  const char* name;
  const char* templateName;
  BOOL initResult;
  SHORT procFocus;  // the control the procedure gives the focus to, 0 for none
  int expectedFocus;
};
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class FocusAfterInit : public testing::TestWithParam<FocusCase> {};

TEST_P(FocusAfterInit, GoesWhereTheResultSays) {
  const FocusCase& c = GetParam();
  Session s;
  s.templateName = c.templateName;
  s.proc = [&](HWND h, WORD m, WORD, LONG) -> BOOL {
    if (m != WM_INITDIALOG) return FALSE;
    if (c.procFocus) SetFocus(GetDlgItem(h, c.procFocus));
    return c.initResult;
  };
  int focus = 0;
  s.look = [&](HWND dialog) {
    focus = dlgtest::FocusedId(dialog);
    EndDialog(dialog, 1);
  };
  RunSession(s, kLookLine);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(focus, c.expectedFocus);
}

INSTANTIATE_TEST_SUITE_P(
    Results, FocusAfterInit,
    testing::Values(
        // Nonzero: the first tab stop, whatever the procedure did.
        FocusCase{"UnitsTrue", "UnitsBox", TRUE, 0, 105}, FocusCase{"UnitsTrueOverrides", "UnitsBox", TRUE, 107, 105},
        FocusCase{"AboutTrue", "AboutBox", TRUE, 0, 1},
        // 0: where the procedure put it.
        FocusCase{"UnitsFalseOnMillimeters", "UnitsBox", FALSE, 106, 106},
        FocusCase{"UnitsFalseOnOk", "UnitsBox", FALSE, 1, 1},
        // 0 with the focus left outside: the dialog passes it to its first tab stop.
        FocusCase{"UnitsFalseNowhere", "UnitsBox", FALSE, 0, 105}),
    [](const testing::TestParamInfo<FocusCase>& i) { return i.param.name; });

// The dialog's focused control when the dialog is active again after another window
// was: Tab has put the focus on Cancel (2), then a window of the test's own took the
// activation, and then it goes back to the dialog.
struct ReactivationCase {
  const char* name;
  std::string back;   // script lines that give the activation back
  bool closeOther;    // or: the other window is destroyed
};
void PrintTo(const ReactivationCase& c, std::ostream* os) { *os << c.name; }

class Reactivation : public testing::TestWithParam<ReactivationCase> {};

TEST_P(Reactivation, GivesTheFocusBackToTheControlThatHadIt) {
  const ReactivationCase& c = GetParam();
  Session s;
  HWND other = 0;
  int looks = 0;
  bool otherTookIt = false;
  int focus = 0;
  s.look = [&](HWND dialog) {
    if (++looks == 1) {
      // Clear of the owner and the dialog, in the screen's bottom-right corner.
      other = CreateWindow("TestWindow", "Other", WS_CAPTION | WS_SYSMENU, 500, 380, 130, 90, 0, 0, 1, nullptr);
      ShowWindow(other, SW_SHOWNORMAL);
      otherTookIt = GetActiveWindow() == other && GetFocus() == other;
      return;
    }
    if (c.closeOther) DestroyWindow(other);
    EXPECT_EQ(GetActiveWindow(), dialog);
    focus = dlgtest::FocusedId(dialog);
    EndDialog(dialog, 1);
  };
  RunSession(s, "key Tab\n" + kLookLine + c.back + kLookLine);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_TRUE(otherTookIt);
  EXPECT_EQ(focus, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Activation, Reactivation,
    testing::Values(
        // The owner is disabled: a click on it activates its dialog.
        ReactivationCase{"ClickOnTheOwner", "mouse 400 300\n", false},
        ReactivationCase{"OtherWindowDestroyed", "", true}),
    [](const testing::TestParamInfo<ReactivationCase>& i) { return i.param.name; });

TEST(DialogBox, AbsoluteAlignmentPlacesFromTheScreen) {
  std::vector<uint8_t> image = dlgtest::ImageWithDialog(
      "ABSBOX",
      dlgtest::DialogTemplateBytes(WS_POPUP | WS_DLGFRAME | DS_ABSALIGN, 30, 20, 60, 40, "",
                                   {{5, 5, 40, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP, "button", "Ok"}}));
  kernel::SetResourceImageForTesting(image);
  Session s;
  s.templateName = "AbsBox";
  gdi::Rect client;
  s.look = [&](HWND dialog) {
    client = examine::Describe(dialog)->clientOnScreen;
    EndDialog(dialog, 1);
  };
  RunSession(s, kLookLine);
  kernel::RestoreResourceImage();
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(client, (gdi::Rect{60, 40, 180, 120}));
}

TEST(DialogBox, OwnerRepaintsWhileTheDialogRuns) {
  Session s;
  int paintsWhenLooked = -1;
  s.look = [&](HWND dialog) {
    paintsWhenLooked = s.ownerPaintsInside;
    EndDialog(dialog, 3);
  };
  // Sizing the owner under the dialog: its WM_PAINT arrives inside DialogBox.
  RunSession(s, "size 300 200\n" + kLookLine);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_GE(paintsWhenLooked, 1);
  EXPECT_EQ(s.result, 3);
}

TEST(DialogBox, EndDialogDuringInitDialogNeverShows) {
  Session s;
  bool shown = false;
  s.proc = [&](HWND h, WORD m, WORD w, LONG) -> BOOL {
    if (m == WM_SHOWWINDOW && w) shown = true;
    if (m == WM_INITDIALOG) EndDialog(h, 5);
    return m == WM_INITDIALOG;
  };
  RunSession(s, "");
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_TRUE(s.initDialogSeen);
  EXPECT_FALSE(shown);
  EXPECT_EQ(s.result, 5);
  EXPECT_EQ(s.windowsAfter, s.windowsBefore);
  EXPECT_TRUE(s.ownerEnabledAfter);
}

// A dialog can also end without EndDialog: its owner destroyed, or the task told to
// quit (the quit message is left for the task's own loop). It ends as cancelled.
struct EndCase {
  const char* name;
  std::function<void(HWND dialog)> look;
  int exitCode;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndsWithoutEndDialog : public testing::TestWithParam<EndCase> {};

TEST_P(EndsWithoutEndDialog, ReturnsZero) {
  Session s;
  s.look = GetParam().look;
  RunSession(s, kLookLine);
  EXPECT_TRUE(s.opened);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.run.exitCode, GetParam().exitCode) << s.run.err;
}

INSTANTIATE_TEST_SUITE_P(Ways, EndsWithoutEndDialog,
                         testing::Values(EndCase{"OwnerDestroyed", [](HWND d) { DestroyWindow(GetParent(d)); }, 0},
                                         EndCase{"Quit", [](HWND) { PostQuitMessage(3); }, 3}),
                         [](const testing::TestParamInfo<EndCase>& i) { return i.param.name; });

// -1 and nothing shown: no such template, a damaged one, one with a control of no
// known class, or a procedure instance that names no exported procedure.
struct RefusedCase {
  const char* name;
  const char* templateName;
  std::vector<uint8_t> image;  // empty: the program's own resources
  bool useProcInstance;
  FARPROC procInstance;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> Truncated() {
  kernel::RestoreResourceImage();
  std::span<const uint8_t> b = kernel::FindResource(kernel::ResourceType::Dialog, "UNITSBOX");
  std::vector<uint8_t> bytes(b.begin(), b.end() - 1);
  return dlgtest::ImageWithDialog("UNITSBOX", bytes);
}

std::vector<uint8_t> WithUnknownClass() {
  return dlgtest::ImageWithDialog(
      "UNITSBOX", dlgtest::DialogTemplateBytes(WS_POPUP | WS_DLGFRAME, 10, 10, 100, 50, "",
                                               {{5, 5, 40, 14, 1, WS_CHILD | WS_VISIBLE, "button", "Ok"},
                                                {5, 25, 40, 14, 3, WS_CHILD | WS_VISIBLE, "nosuchclass", "x"}}));
}

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, ReturnsMinusOneAndShowsNothing) {
  const RefusedCase& c = GetParam();
  if (!c.image.empty()) kernel::SetResourceImageForTesting(c.image);
  Session s;
  s.templateName = c.templateName;
  s.useProcInstance = c.useProcInstance;
  s.procInstance = c.procInstance;
  RunSession(s, "");
  kernel::RestoreResourceImage();
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  ASSERT_TRUE(s.opened);
  EXPECT_EQ(s.result, -1);
  EXPECT_FALSE(s.initDialogSeen);
  EXPECT_EQ(s.windowsAfter, s.windowsBefore);
  EXPECT_TRUE(s.ownerEnabledAfter);
  EXPECT_TRUE(s.ownerActiveAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    testing::Values(RefusedCase{"Missing", "NoSuchBox", {}, false, 0},
                    RefusedCase{"Damaged", "UnitsBox", Truncated(), false, 0},
                    RefusedCase{"UnknownControlClass", "UnitsBox", WithUnknownClass(), false, 0},
                    RefusedCase{"NoProcInstance", "UnitsBox", {}, true, 0},
                    // Instance 1, ordinal 99: the test module exports 1 and 2 only.
                    RefusedCase{"ProcInstanceOfNothing", "UnitsBox", {}, true, MAKELONG(99, 1)}),
    [](const testing::TestParamInfo<RefusedCase>& i) { return i.param.name; });

TEST(DialogBox, ClicksReachTheProcedureUnmarked) {
  Session s;
  WORD checked = 9;
  s.look = [&](HWND dialog) {
    checked = IsDlgButtonChecked(dialog, 107);
    EndDialog(dialog, 1);
  };
  // Two clicks 120 ms apart on the same control: the second is a double click.
  RunSession(s, "click Inches\nclick Inches\nclick Cancel\n" + kLookLine);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  std::vector<Command> expected{{107, BN_CLICKED, true}, {107, BN_DOUBLECLICKED, true}, {2, BN_CLICKED, true}};
  EXPECT_EQ(s.commands, expected);
  // The window system never marks a plain radio button by itself.
  EXPECT_EQ(checked, 0);
}

TEST(DialogBox, ClosingIsCancelling) {
  Session s;
  s.look = [](HWND dialog) {
    SendMessage(dialog, WM_CLOSE, 0, 0);
    EndDialog(dialog, 1);
  };
  RunSession(s, kLookLine);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_EQ(s.commands, (std::vector<Command>{{IDCANCEL, BN_CLICKED, true}}));
}

TEST(DialogBox, ClicksOnTextsAndIconDoNothing) {
  Session s;
  s.templateName = "AboutBox";
  bool open = false;
  s.look = [&](HWND dialog) {
    open = IsWindowVisible(dialog);
    EndDialog(dialog, 1);
  };
  RunSession(s, "click Tavrinel?\nclick Tavrinel\nclick \"Version 1.00\"\n" + kLookLine);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  EXPECT_TRUE(s.commands.empty());
  EXPECT_TRUE(open);
}

TEST(Buttons, PressedWhileHeldClickOnlyOnReleaseInside) {
  Session s;
  struct Step {
    WORD message;
    SHORT x, y;
    bool pressed;
    size_t commands;
  };
  const std::vector<Step> steps{
      {WM_LBUTTONDOWN, 5, 5, true, 0},  {WM_MOUSEMOVE, -3, 5, false, 0}, {WM_MOUSEMOVE, 10, 10, true, 0},
      {WM_LBUTTONUP, 10, 10, false, 1},  // a click
      {WM_LBUTTONDOWN, 5, 5, true, 1},  {WM_MOUSEMOVE, 200, 5, false, 1},
      {WM_LBUTTONUP, 200, 5, false, 1},  // released outside: none
  };
  s.look = [&](HWND dialog) {
    for (SHORT id : {SHORT{2}, SHORT{105}}) {
      HWND b = GetDlgItem(dialog, id);
      size_t before = s.commands.size();
      for (const Step& st : steps) {
        SendMessage(b, st.message, st.message == WM_LBUTTONDOWN ? 1 : 0,
                    MAKELONG(static_cast<WORD>(st.x), static_cast<WORD>(st.y)));
        SCOPED_TRACE(testing::Message() << "id " << id << " message " << st.message << " at " << st.x);
        EXPECT_EQ((SendMessage(b, BM_GETSTATE, 0, 0) & 4) != 0, st.pressed);
        EXPECT_EQ(examine::CaptureWindow() == b, st.message == WM_LBUTTONDOWN || st.message == WM_MOUSEMOVE);
        EXPECT_EQ(s.commands.size() - before, st.commands);
      }
      // Pressing took the focus.
      EXPECT_EQ(GetFocus(), b);
    }
    EndDialog(dialog, 1);
  };
  RunSession(s, kLookLine);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
  std::vector<Command> expected{{2, BN_CLICKED, true}, {105, BN_CLICKED, true}};
  EXPECT_EQ(s.commands, expected);
}

TEST(DialogControls, CheckRadioButtonAndFriends) {
  Session s;
  s.look = [&](HWND d) {
    auto marks = [&] {
      return std::vector<WORD>{IsDlgButtonChecked(d, 105), IsDlgButtonChecked(d, 106), IsDlgButtonChecked(d, 107)};
    };
    EXPECT_TRUE(CheckRadioButton(d, 105, 107, 106));
    EXPECT_EQ(marks(), (std::vector<WORD>{0, 1, 0}));
    // CheckDlgButton marks one button and leaves the others.
    EXPECT_TRUE(CheckDlgButton(d, 107, 1));
    EXPECT_EQ(marks(), (std::vector<WORD>{0, 1, 1}));
    EXPECT_TRUE(CheckRadioButton(d, 105, 107, 105));
    EXPECT_EQ(marks(), (std::vector<WORD>{1, 0, 0}));
    // An id outside the range clears them all, as "Ok" (1) would.
    EXPECT_TRUE(CheckRadioButton(d, 105, 107, 1));
    EXPECT_EQ(marks(), (std::vector<WORD>{0, 0, 0}));
    EXPECT_EQ(IsDlgButtonChecked(d, 1), 0);
    // A push button has no mark; a missing control is refused.
    CheckDlgButton(d, 2, 1);
    EXPECT_EQ(IsDlgButtonChecked(d, 2), 0);
    EXPECT_EQ(GetDlgItem(d, 999), 0);
    EXPECT_FALSE(CheckDlgButton(d, 999, 1));
    EXPECT_EQ(IsDlgButtonChecked(d, 999), 0);
    EndDialog(d, 1);
  };
  RunSession(s, kLookLine);
  EXPECT_EQ(s.run.exitCode, 0) << s.run.err;
}

}  // namespace
