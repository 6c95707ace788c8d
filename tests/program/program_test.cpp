// Tavrinel as a user meets it: scripts through tavrinel-headless, checked by what it
// prints and dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

process::Result Headless(const std::string& script, std::vector<std::string> args = {}) {
  args.push_back("-");
  return process::Run(TAVRINEL_HEADLESS, args, script);
}

// The lines that `print` wrote.
std::vector<std::string> Printed(const process::Result& r) { return process::Lines(r.out); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The `dump` lines of the control with this text.
std::string ControlLine(const std::string& dump, const std::string& text) {
  for (const std::string& line : process::Lines(dump))
    if (Has(line, "control") && Has(line, "\"" + text + "\"")) return line;
  return "";
}

TEST(Program, FirstWindow) {
  process::Result r = Headless("dump\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string& d = r.out;
  EXPECT_TRUE(Has(d, "\"Tavrinel is the Window?\" class \"Tavrinel\"")) << d;
  EXPECT_TRUE(Has(d, "  menu popup \"Colors\"\n    item 108 \"Black on White\" checked\n"
                     "    item 109 \"White on Black\"\n  menu 111 \"Units\"\n"))
      << d;
  EXPECT_TRUE(Has(d, "  sysmenu separator\n  sysmenu 110 \"About...\"\n")) << d;
  // The appended items end the system menu.
  std::vector<std::string> lines = process::Lines(d);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "  sysmenu 110 \"About...\"");
}

TEST(Program, LineForEachUnitAndScheme) {
  process::Result r = Headless(
      "size 640 480\nprint\n"
      "menu Units\nclick Millimeters\nclick Ok\nprint\n"
      "menu Units\nclick Inches\nclick Ok\nprint\n"
      "menu Colors \"White on Black\"\nprint\n"
      "size 1 1\nprint\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> expected{"640 pixels by 480 pixels", "208 millimeters by 156 millimeters",
                                    "8.189 inches by 6.142 inches", "8.189 inches by 6.142 inches",
                                    "0.013 inches by 0.013 inches"};
  EXPECT_EQ(Printed(r), expected);
}

TEST(Program, WidthWordAbove32767IsNegative) {
  // A size message carrying 65535 as its width; a colour command then repaints.
  process::Result r = Headless("post 5 0 31522815\nmenu Colors \"Black on White\"\nprint\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Printed(r), std::vector<std::string>{"-1 pixels by 480 pixels"});
}

TEST(Program, UnitsCancelDoesNotRepaintOkAlwaysDoes) {
  // A size message changes what a repaint would show, without asking for one.
  process::Result r = Headless(
      "size 640 480\nprint\n"
      "post 5 0 20971620\n"  // 100 by 320
      "menu Units\nclick Inches\nclick Cancel\nprint\n"
      "menu Units\nclick Ok\nprint\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Printed(r), (std::vector<std::string>{"640 pixels by 480 pixels", "640 pixels by 480 pixels",
                                                  "100 pixels by 320 pixels"}));
}

TEST(Program, UnitsDialogMarksAndFocusesTheUnitInForce) {
  process::Result r = Headless(
      "menu Units\nclick Inches\nclick Cancel\n"
      "menu Units\ndump\nclick Millimeters\nclick Ok\n"
      "menu Units\ndump\nkey Escape\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  size_t second = r.out.find("window", r.out.find("Tavrinel Units") + 1);
  std::string first = r.out.substr(0, second);
  std::string later = r.out.substr(second);
  // A click only moved the pending unit, and Cancel dropped it.
  EXPECT_TRUE(Has(ControlLine(first, "Pixels"), "checked focus")) << first;
  EXPECT_FALSE(Has(ControlLine(first, "Inches"), "checked")) << first;
  EXPECT_TRUE(Has(ControlLine(later, "Millimeters"), "checked focus")) << later;
  EXPECT_FALSE(Has(ControlLine(later, "Pixels"), "checked")) << later;
  EXPECT_FALSE(Has(ControlLine(later, "Ok"), "checked")) << later;
}

TEST(Program, UnitsDialogFromTheKeyboard) {
  // Down moves to and clicks Millimeters; Enter is IDOK.
  process::Result r = Headless("size 640 480\nmenu Units\nkey Down\nkey Enter\nprint\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Printed(r), std::vector<std::string>{"208 millimeters by 156 millimeters"});
}

TEST(Program, AboutBoxOnlyFromTheSystemMenu) {
  process::Result r = Headless(
      "menu Colors \"White on Black\"\n"
      "post 273 110 0\ndump\n"
      "sysmenu About...\ndump\nclick Ok\n"
      "sysmenu About...\nkey Escape\n"
      "sysmenu About...\nkey Enter\ndump\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> windows;
  for (const std::string& line : process::Lines(r.out))
    if (line.rfind("window", 0) == 0) windows.push_back(line);
  // Command 110 as a menu command opens nothing; the system command does.
  ASSERT_EQ(windows.size(), 4u) << r.out;
  EXPECT_TRUE(Has(windows[2], "\"\" class \"#dialog\"")) << r.out;
  // Closed by each command, and the choices are as they were.
  EXPECT_TRUE(Has(r.out.substr(r.out.rfind("window 1 ")), "item 109 \"White on Black\" checked")) << r.out;
}

TEST(Program, UnitCommandsAreNotMainWindowCommands) {
  process::Result r = Headless("size 640 480\npost 273 107 0\npost 273 106 0\nmenu Colors \"Black on White\"\nprint\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Printed(r), std::vector<std::string>{"640 pixels by 480 pixels"});
}

TEST(Program, CloseThroughTheSystemMenuEndsWithZero) {
  process::Result r = Headless("sysmenu Close\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Gone before the next line, which the runner then refuses.
  r = Headless("sysmenu Close\ndump\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("line 2: the program has ended"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(Program, ZeroResolutionKeepsRunning) {
  // A display that reports no width in pixels: that axis has no millimetre factor.
  process::Result r =
      Headless("size 640 480\nmenu Units\nclick Millimeters\nclick Ok\nprint\nmenu Units\nclick Inches\nclick Ok\nprint\n",
               {"--screen", "0x480"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Printed(r), (std::vector<std::string>{"0 millimeters by 156 millimeters", "0 inches by 6.142 inches"}));
}

TEST(Program, MillimetresFollowTheMonitorTheWindowLiesOn) {
  // A window of 300 by 200 pixels at 12,12 on the left monitor, dragged by its caption
  // onto the right one, back, and along the left one.
  process::Result r = Headless(
      "size 300 200\nmenu Units\nclick Millimeters\nclick Ok\nprint\n"
      "drag 100 26 900 26\nprint\ndrag 900 26 400 26\nprint\n",
      {"--monitor", "0,0,640,480,208,156", "--monitor", "640,0,1280,1024,338,270"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Printed(r), (std::vector<std::string>{"97.5 millimeters by 65 millimeters",
                                                  "79.219 millimeters by 52.734 millimeters",
                                                  "97.5 millimeters by 65 millimeters"}));
}

TEST(Program, RunnerRefusesMeaninglessScreens) {
  const std::vector<std::vector<std::string>> refused{
      {"--dpi", "0"},
      {"--dpi", "ninety"},
      {"--monitor", "0,0,640,480,208"},
      {"--monitor", "0,0,0,480,208,156"},
      {"--monitor", "0,0,640,480,208,156", "--screen", "640x480"},
  };
  for (const std::vector<std::string>& args : refused) {
    process::Result r = Headless("print\n", args);
    EXPECT_EQ(r.exitCode, 2) << args[0] << " " << args[1];
    EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
  }
}

}  // namespace
