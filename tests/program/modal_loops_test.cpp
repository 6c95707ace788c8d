// Dialogs opened inside dialogs (by a command posted to the main window while one is
// open): each ends on its own keys, whichever the user goes back to first, and many
// of them nest and end as one does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

// The lines of a dump that describe top-level windows.
std::vector<std::string> WindowLines(const std::string& dump) {
  std::vector<std::string> windows;
  for (const std::string& line : process::Lines(dump))
    if (line.rfind("window ", 0) == 0) windows.push_back(line);
  return windows;
}

const std::string kMainActive =
    "window 1 \"Tavrinel is the Window?\" class \"Tavrinel\" at 12,12 size 480x360 client 472x312 visible active focus";
const std::string kMainDisabled =
    "window 1 \"Tavrinel is the Window?\" class \"Tavrinel\" at 12,12 size 480x360 client 472x312 visible disabled";

struct Case {
  const char* name;
  const char* opening;  // opens the two dialogs, and goes back to the outer one
  const char* endOuter;
  std::vector<std::string> between;  // the windows once the outer one has ended
  const char* endInner;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class NestedDialogs : public ::testing::TestWithParam<Case> {};

TEST_P(NestedDialogs, EachEndsOnItsOwnKeys) {
  const Case& c = GetParam();
  std::string script = std::string(c.opening) + c.endOuter + "\ndump\n" + c.endInner + "\ndump\nprint\n";
  process::Result r = process::Run(TAVRINEL_HEADLESS, {"-"}, script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> windows = WindowLines(r.out);
  ASSERT_EQ(windows.size(), c.between.size() + 1) << r.out;
  // The outer dialog has gone from view; the inner one took the activation.
  EXPECT_EQ(std::vector<std::string>(windows.begin(), windows.end() - 1), c.between);
  // Then the inner one ends, both loops return, and the main window is active again.
  EXPECT_EQ(windows.back(), kMainActive);
  EXPECT_EQ(process::Lines(r.out).back(), "472 pixels by 312 pixels");
}

// The Units dialog inside the About box, clicked back into the About box.
const char kUnitsInAbout[] = "sysmenu About...\npost 273 111 0\nmouse 300 200\n";
const std::vector<std::string> kUnitsLeft{
    kMainDisabled, "window 3 \"\" class \"#dialog\" at 52,92 size 296x158 client 288x150",
    "window 9 \"Tavrinel Units\" class \"#dialog\" at 55,75 size 202x202 client 200x180 visible active"};
// The About box inside the Units dialog (Inches marked), clicked back into the Units
// dialog where the About box leaves it uncovered.
const char kAboutInUnits[] = "menu Units\nclick Inches\npost 274 110 0\nmouse 65 270\n";
const std::vector<std::string> kAboutLeft{
    kMainDisabled, "window 2 \"Tavrinel Units\" class \"#dialog\" at 55,75 size 202x202 client 200x180",
    "window 8 \"\" class \"#dialog\" at 52,92 size 296x158 client 288x150 visible active"};

INSTANTIATE_TEST_SUITE_P(
    Program, NestedDialogs,
    ::testing::Values(Case{"AboutByEscapeThenUnitsByEscape", kUnitsInAbout, "key Escape", kUnitsLeft, "key Escape"},
                      Case{"AboutByEnterThenUnitsByCancel", kUnitsInAbout, "key Enter", kUnitsLeft, "click Cancel"},
                      Case{"AboutBySpaceThenUnitsByEscape", kUnitsInAbout, "key Space", kUnitsLeft, "key Escape"},
                      Case{"UnitsByEscapeThenAboutByEnter", kAboutInUnits, "key Escape", kAboutLeft, "key Enter"},
                      Case{"UnitsByCancelThenAboutByEscape", kAboutInUnits, "click Cancel", kAboutLeft, "key Escape"}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(NestedDialogs, ManyNestAndEndOneByOne) {
  constexpr int kDepth = 300;
  std::string script;
  for (int i = 0; i < kDepth; ++i) script += "post 273 111 0\n";
  script += "dump\n";
  for (int i = 0; i < kDepth; ++i) script += "key Escape\n";
  script += "dump\nprint\n";
  process::Result r = process::Run(TAVRINEL_HEADLESS, {"-"}, script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> windows = WindowLines(r.out);
  ASSERT_EQ(windows.size(), kDepth + 2u);
  EXPECT_EQ(windows.front(), kMainDisabled);
  // Each Units dialog over the last, the innermost active.
  for (int i = 1; i <= kDepth; ++i) {
    const std::string& w = windows[static_cast<size_t>(i)];
    EXPECT_NE(w.find("\"Tavrinel Units\""), std::string::npos) << w;
    EXPECT_EQ(w.find(" active") != std::string::npos, i == kDepth) << w;
  }
  EXPECT_EQ(windows.back(), kMainActive);
  EXPECT_EQ(process::Lines(r.out).back(), "472 pixels by 312 pixels");
}

}  // namespace
