// The frame and the menus pixel for pixel against golden pictures of a small screen
// in tests/golden/menus/. TAVRINEL_UPDATE_GOLDEN=1 writes them anew instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/menus/menu_fixture.h"
#include "tests/support/png_read.h"
#include "platform/screen/headless/headless_screen.h"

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

  const std::string path = std::string(TAVRINEL_GOLDEN_DIR) + "/" + c.name + ".png";
  const char* update = std::getenv("TAVRINEL_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(screen::WritePng(path, got, 320, 240)) << path;
    GTEST_SKIP() << "wrote " << path;
  }
  std::vector<gdi::Pixel> want;
  int width = 0, height = 0;
  ASSERT_TRUE(harness::ReadPng(path, want, width, height)) << "cannot read " << path;
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 240);
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i] && differ++ == 0) first = i;
  if (differ) {
    std::string actual = std::string(c.name) + ".actual.png";
    screen::WritePng(actual, got, 320, 240);
    ADD_FAILURE() << differ << " pixels differ, the first at " << first % 320 << "," << first / 320
                  << "; this run's picture is " << actual;
  }
}

INSTANTIATE_TEST_SUITE_P(Menus, Golden,
                         testing::Values(GoldenCase{"menu_bar", ""},
                                         // With the mark on "Black on White".
                                         GoldenCase{"colors_popup", "menu Colors\n"},
                                         // "Restore" selected, grayed.
                                         GoldenCase{"system_menu", "key Alt+Space\n"}),
                         [](const testing::TestParamInfo<GoldenCase>& i) { return i.param.name; });

}  // namespace
