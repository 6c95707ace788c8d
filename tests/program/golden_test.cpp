// What the program looks like: screenshots of the headless screen compared pixel for
// pixel with the pictures in tests/golden/program. TAVRINEL_UPDATE_GOLDEN=1 writes
// them anew (look at them before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

  std::string golden = std::string(TAVRINEL_GOLDEN_DIR) + "/" + c.name + ".png";
  if (std::getenv("TAVRINEL_UPDATE_GOLDEN")) {
    std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "wrote " << golden;
  }
  std::vector<gdi::Pixel> want, got;
  int ww = 0, wh = 0, gw = 0, gh = 0;
  ASSERT_TRUE(harness::ReadPng(golden, want, ww, wh)) << golden;
  ASSERT_TRUE(harness::ReadPng(shot, got, gw, gh));
  ASSERT_EQ(gw, ww);
  ASSERT_EQ(gh, wh);
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < want.size(); ++i)
    if (want[i] != got[i] && differ++ == 0) first = i;
  EXPECT_EQ(differ, 0u) << "first at " << first % ww << "," << first / ww;
}

INSTANTIATE_TEST_SUITE_P(Program, Golden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
