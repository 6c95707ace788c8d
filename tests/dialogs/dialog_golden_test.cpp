// The dialogs' client areas pixel for pixel against golden pictures in
// tests/golden/dialogs/ (tests/support/golden.h).
//
// Only the client area is compared: the frame and the caption are the non-client
// area's, drawn by DefWindowProc.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/dialogs/dialog_fixture.h"
#include "tests/support/golden.h"

namespace {

using dlgtest::kLookLine;
using dlgtest::RunSession;
using dlgtest::Session;

struct GoldenCase {
  const char* name;  // also the picture's file name
  const char* templateName;
  std::function<BOOL(HWND, WORD, WORD, LONG)> proc;
  std::function<void(HWND dialog)> prepare;  // run once the dialog is up; then painted
};
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

std::vector<gdi::Pixel> ClientPixels(HWND dialog, int& width, int& height) {
  gdi::Rect r = examine::Describe(dialog)->clientOnScreen;
  std::vector<gdi::Pixel> screen = harness::CurrentScreen().picture();
  int screenWidth = harness::CurrentScreen().screenRect().width();
  width = r.width();
  height = r.height();
  std::vector<gdi::Pixel> out;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.push_back(screen[static_cast<size_t>(y) * screenWidth + x]);
  return out;
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, ClientAreaMatchesThePicture) {
  const GoldenCase& c = GetParam();
  Session s;
  s.templateName = c.templateName;
  s.proc = c.proc;
  std::vector<gdi::Pixel> got;
  int width = 0, height = 0, looks = 0;
  s.look = [&](HWND dialog) {
    if (++looks == 1 && c.prepare) {
      c.prepare(dialog);
      return;
    }
    got = ClientPixels(dialog, width, height);
    EndDialog(dialog, 1);
  };
  RunSession(s, c.prepare ? kLookLine + kLookLine : kLookLine);
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  ASSERT_FALSE(got.empty());

  support::ExpectMatchesGolden(std::string(TAVRINEL_GOLDEN_DIR) + "/" + c.name + ".png", got, width, height);
}

BOOL UnitsOnMillimeters(HWND h, WORD m, WORD, LONG) {
  if (m != WM_INITDIALOG) return FALSE;
  CheckRadioButton(h, 105, 107, 106);
  SetFocus(GetDlgItem(h, 106));
  return FALSE;
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, Golden,
    testing::Values(GoldenCase{"units", "UnitsBox", UnitsOnMillimeters, nullptr},
                    GoldenCase{"about", "AboutBox", nullptr, nullptr},
                    // Held down: the push button inverted, the radio button's circle doubled.
                    GoldenCase{"units_pressed", "UnitsBox", UnitsOnMillimeters,
                               [](HWND d) {
                                 SendMessage(GetDlgItem(d, 2), BM_SETSTATE, 1, 0);
                                 SendMessage(GetDlgItem(d, 106), BM_SETSTATE, 1, 0);
                               }}),
    [](const testing::TestParamInfo<GoldenCase>& i) { return i.param.name; });

}  // namespace
