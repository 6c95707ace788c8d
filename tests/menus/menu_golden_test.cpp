// The frame and the menus pixel for pixel against golden pictures of a small screen
// in tests/golden/menus/ (tests/support/golden.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/menus/menu_fixture.h"
#include "tests/support/golden.h"

namespace {

using namespace menutest;

struct GoldenCase {
  const char* name;    // also the picture's file name
  const char* script;  // what to open before the picture is taken
};
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, ScreenMatchesThePicture) {
  const GoldenCase& c = GetParam();
  std::vector<gdi::Pixel> got;
  Session s;
  s.place = false;  // where the system puts a new window
  s.title = "Tavrinel is the Window?";
  s.screen = harness::Screen{320, 240, 104, 78};
  s.look = [&](HWND) { got = harness::CurrentScreen().picture(); };
  RunSession(s, c.script + kLookLine);
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  ASSERT_EQ(got.size(), 320u * 240u);

  support::ExpectMatchesGolden(std::string(TAVRINEL_GOLDEN_DIR) + "/" + c.name + ".png", got, 320, 240);
}

INSTANTIATE_TEST_SUITE_P(Menus, Golden,
                         testing::Values(GoldenCase{"menu_bar", ""},
                                         // With the mark on "Black on White".
                                         GoldenCase{"colors_popup", "menu Colors\n"},
                                         // "Restore" selected, grayed.
                                         GoldenCase{"system_menu", "key Alt+Space\n"}),
                         [](const testing::TestParamInfo<GoldenCase>& i) { return i.param.name; });

}  // namespace
