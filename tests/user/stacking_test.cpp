// Stacking: windows a window owns (its dialogs, its pop-up windows) stay above it,
// both in the order the window system keeps and in the picture the screen composes
// from the order it is told, also after the owner is clicked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/examine.h"
#include "tests/support/harness.h"

namespace {

constexpr WORD kOpen = WM_USER + 1;  // the main window opens its modal dialog
constexpr WORD kLook = WM_USER + 2;
const std::string kOpenLine = "post " + std::to_string(kOpen) + " 0 0\n";
const std::string kLookLine = "post " + std::to_string(kLook) + " 0 0\n";

// Where the windows lie. The owned window and the other one overlap the main window
// (shown last at the start, so above the other) and each other; each click lands on
// one window only.
const gdi::Rect kMain{20, 20, 580, 420}, kOwned{300, 150, 500, 300}, kOther{250, 120, 630, 370};
const std::string kClickMain = "mouse 40 400\n";    // the main window's client, clear of the others
const std::string kClickOther = "mouse 605 360\n";  // the other window, clear of the main and owned ones

struct StackCase {
  const char* name;
  bool other;   // another window of its own, made before the owned one
  bool dialog;  // the owned window is a modal dialog rather than a pop-up window
  std::string clicks;
  std::vector<std::string> want;  // the top-level windows, bottom to top
  bool ownedShows;                // the picture shows the owned window at its client's corner
  const char* active;             // the active window afterwards
};
void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

class Stacking : public testing::TestWithParam<StackCase> {};

TEST_P(Stacking, OwnedWindowsStayAboveTheirOwner) {
  const StackCase& c = GetParam();
  HWND main = 0, owned = 0, other = 0;
  std::vector<std::string> seen;
  std::string active;
  gdi::Pixel atOwned = 0x123456;
  auto nameOf = [&](HWND h) -> std::string {
    if (h == main) return "main";
    if (h == other) return "other";
    if (h == owned) return c.dialog ? "dialog" : "owned";
    return "?";
  };
  HINSTANCE instance = 0;
  harness::testDialogProc = [&](HWND h, WORD m, WORD, LONG) -> BOOL {
    if (m == WM_INITDIALOG) owned = h;
    return m == WM_INITDIALOG;
  };
  harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    switch (m) {
      case WM_PAINT: {
        // All but the owned window black, so that the picture tells which is in front.
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(h, &ps);
        if (h != owned) PatBlt(hdc, 0, 0, 1000, 1000, BLACKNESS);
        EndPaint(h, &ps);
        return 0;
      }
      case kOpen:
        DialogBox(instance, "UnitsBox", h, MakeProcInstance(harness::TESTDLGPROC, instance));
        return 0;
      case kLook: {
        for (HWND t : examine::TopLevelWindows()) seen.push_back(nameOf(t));
        active = nameOf(GetActiveWindow());
        gdi::Rect client = examine::Describe(owned)->clientOnScreen;
        atOwned = harness::PixelAt(client.left + 5, client.top + 5);
        if (c.dialog) EndDialog(owned, 1);
        return 0;
      }
      case WM_DESTROY:
        if (h == main) PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProc(h, m, w, l);
    }
  };
  auto make = [&](const char* title, DWORD style, const gdi::Rect& r, HWND owner) {
    HWND h = CreateWindow("TestWindow", title, style, static_cast<SHORT>(r.left), static_cast<SHORT>(r.top),
                          static_cast<SHORT>(r.width()), static_cast<SHORT>(r.height()), owner, 0, instance, nullptr);
    ShowWindow(h, SW_SHOWNORMAL);
    return h;
  };
  harness::Run run = harness::RunProgram(
      (c.dialog ? kOpenLine : "") + c.clicks + kLookLine, [&](HINSTANCE i) -> SHORT {
        instance = i;
        return harness::RunTestWindow(i, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, nullptr, [&](HWND h) {
          main = h;
          MoveWindow(h, static_cast<SHORT>(kMain.left), static_cast<SHORT>(kMain.top),
                     static_cast<SHORT>(kMain.width()), static_cast<SHORT>(kMain.height()), FALSE);
          ShowWindow(h, SW_SHOWNORMAL);
          if (c.other) other = make("Other", WS_CAPTION | WS_SYSMENU, kOther, 0);
          if (!c.dialog) owned = make("Owned", WS_POPUP | WS_CAPTION, kOwned, h);
        });
      });
  harness::testWindowProc = nullptr;
  harness::testDialogProc = nullptr;
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(seen, c.want);
  EXPECT_EQ(active, c.active);
  const gdi::Pixel white = 0xFFFFFF, black = 0x000000;
  EXPECT_EQ(atOwned, c.ownedShows ? white : black);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Stacking,
    testing::Values(
        StackCase{"OwnedShownAboveItsOwner", false, false, "", {"main", "owned"}, true, "main"},
        StackCase{"OwnerClickedStaysBelowItsOwned", false, false, kClickMain, {"main", "owned"}, true, "main"},
        StackCase{"AnotherWindowClickedGoesOverBoth",
                  true,
                  false,
                  kClickOther,
                  {"main", "owned", "other"},
                  false,
                  "other"},
        StackCase{"OwnerClickedAfterAnotherComesUpWithItsOwned",
                  true,
                  false,
                  kClickOther + kClickMain,
                  {"other", "main", "owned"},
                  true,
                  "main"},
        StackCase{"DialogShownAboveItsOwner", false, true, "", {"main", "dialog"}, true, "dialog"},
        // The owner is disabled: the click activates the dialog instead.
        StackCase{"OwnerClickedUnderItsDialog", false, true, kClickMain, {"main", "dialog"}, true, "dialog"}),
    [](const testing::TestParamInfo<StackCase>& i) { return i.param.name; });

}  // namespace
