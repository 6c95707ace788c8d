// What the program looks like: screenshots of the headless screen compared pixel for
// pixel with the pictures in tests/golden/program (tests/support/golden.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/png_read.h"
#include "tests/support/private_dir.h"
#include "tests/support/process.h"

namespace {

struct Case {
  const char* name;
  const char* script;  // ends where the picture is taken
};

const Case kCases[] = {
    {"main_black_on_white", "size 300 160\n"},
    {"main_white_on_black", "size 300 160\nmenu Colors \"White on Black\"\n"},
    {"units_dialog", "size 300 220\nmenu Units\nclick Inches\n"},
    {"about_dialog", "size 300 220\nsysmenu About...\n"},
};

class Golden : public ::testing::TestWithParam<Case> {};

TEST_P(Golden, ScreenMatches) {
  const Case& c = GetParam();
  support::PrivateDir dir("golden");
  std::string shot = dir / "shot.png";
  std::string script = std::string(c.script) + "shot " + shot + "\n";
  process::Result r = process::Run(TAVRINEL_HEADLESS, {"--screen", "400x300", "-"}, script);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  std::vector<gdi::Pixel> got;
  int width = 0, height = 0;
  ASSERT_TRUE(harness::ReadPng(shot, got, width, height)) << "cannot read the runner's " << shot;
  support::ExpectMatchesGolden(std::string(TAVRINEL_GOLDEN_DIR) + "/" + c.name + ".png", got, width, height);
}

INSTANTIATE_TEST_SUITE_P(Program, Golden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
