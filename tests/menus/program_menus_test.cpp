// The program's own menus through tavrinel-headless: the keyboard's way to a colour,
// "Units" in a narrow window, and Alt+F4.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"

namespace {

process::Result Headless(const std::string& script) { return process::Run(TAVRINEL_HEADLESS, {"-"}, script); }

TEST(ProgramMenus, KeyboardChoosesAColourAndTheMarkMoves) {
  process::Result r = Headless("key F10\nkey Down\nkey Down\nkey Enter\ndump\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("    item 108 \"Black on White\"\n    item 109 \"White on Black\" checked\n"), std::string::npos)
      << r.out;
}

// 60 pixels wide, the bar on two lines: a click on "Units" opens the Units dialog.
TEST(ProgramMenus, UnitsOpensItsDialogInANarrowWindow) {
  process::Result r = Headless("size 52 100\ndump\nmenu Units\nclick Inches\nclick Ok\nprint\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(" size 60x"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" inches by "), std::string::npos) << r.out;
}

TEST(ProgramMenus, AltF4Ends) {
  process::Result r = Headless("key Alt+F4\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Gone before the next line, which the runner then refuses.
  r = Headless("key Alt+F4\ndump\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "tavrinel-headless: line 2: the program has ended; this line and those after it are not carried out\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
