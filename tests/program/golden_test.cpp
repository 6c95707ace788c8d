// What the program looks like: screenshots of the headless screen compared pixel for
// pixel with the pictures in tests/golden/program (tests/support/golden.h), at the
// usual 96 dots per inch and at higher densities, where the screen, the window and
// everything the window system draws are larger in proportion.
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
  int clientWidth, clientHeight;  // at 96 dots per inch
  const char* script;             // after the sizing; ends where the picture is taken
  int dpi;
};

const Case kScenes[] = {
    {"main_black_on_white", 300, 160, "", 96},
    {"main_white_on_black", 300, 160, "menu Colors \"White on Black\"\n", 96},
    {"colors_popup", 300, 160, "menu Colors\n", 96},
    {"units_dialog", 300, 220, "menu Units\nclick Inches\n", 96},
    {"about_dialog", 300, 220, "sysmenu About...\n", 96},
};

// A window too narrow for "Colors" and "Units" side by side: the bar on two lines.
const Case kNarrow = {"main_narrow", 52, 100, "", 96};

// Each scene at 96 dots per inch (NAME.png), 144 (NAME_144.png) and 192 (NAME_192.png),
// and the narrow window at 96.
std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (int dpi : {96, 144, 192})
    for (Case c : kScenes) {
      c.dpi = dpi;
      cases.push_back(c);
    }
  cases.push_back(kNarrow);
  return cases;
}

// Appended rather than added up: GCC 12's Release build warns falsely of an overlapping
// copy in "_" + std::to_string(n).
std::string CaseName(const Case& c) {
  std::string name = c.name;
  if (c.dpi != 96) name.append("_").append(std::to_string(c.dpi));
  return name;
}

void PrintTo(const Case& c, std::ostream* os) { *os << CaseName(c); }

std::string Scaled(int at96, int dpi) { return std::to_string(at96 * dpi / 96); }

class Golden : public ::testing::TestWithParam<Case> {};

TEST_P(Golden, ScreenMatches) {
  const Case& c = GetParam();
  support::PrivateDir dir("golden");
  std::string shot = dir / "shot.png";
  std::string script = "size " + Scaled(c.clientWidth, c.dpi) + " " + Scaled(c.clientHeight, c.dpi) + "\n" +
                       c.script + "shot " + shot + "\n";
  std::string screen = Scaled(400, c.dpi) + "x" + Scaled(300, c.dpi);
  process::Result r =
      process::Run(TAVRINEL_HEADLESS, {"--screen", screen, "--dpi", std::to_string(c.dpi), "-"}, script);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  std::vector<gdi::Pixel> got;
  int width = 0, height = 0;
  ASSERT_TRUE(harness::ReadPng(shot, got, width, height)) << "cannot read the runner's " << shot;
  support::ExpectMatchesGolden(std::string(TAVRINEL_GOLDEN_DIR) + "/" + CaseName(c) + ".png", got, width, height);
}

INSTANTIATE_TEST_SUITE_P(Program, Golden, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return CaseName(i.param); });

}  // namespace
