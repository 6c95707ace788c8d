// The headless runner's script as tavrinel-headless reads it: blank lines, numbers,
// messages it cannot post, lines it cannot read, and lines after the program's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/private_dir.h"
#include "tests/support/process.h"

namespace {

process::Result Headless(const std::string& script, std::vector<std::string> args = {"-"}) {
  return process::Run(TAVRINEL_HEADLESS, args, script);
}

constexpr const char* kPrefix = "tavrinel-headless: ";

struct LineCase {
  const char* what;
  std::string script;
  int exitCode;
  std::string err;  // the whole of standard error
  std::string out = "";
};

// Each script's own lines, then `print` where it matters: the runner went on.
const std::vector<LineCase> kLineCases = {
    // Lines of blanks of any kind are blank, like an empty one.
    {"vertical tab", "\v\nsize 100 50\nprint\n", 0, "", "100 pixels by 50 pixels\n"},
    {"form feed", "\f\nsize 100 50\nprint\n", 0, "", "100 pixels by 50 pixels\n"},
    {"carriage return", "\r\nsize 100 50\r\nprint\r\n", 0, "", "100 pixels by 50 pixels\n"},
    {"every blank", "size 100 50\n \t\v\f\r\n# note\nprint\n", 0, "", "100 pixels by 50 pixels\n"},
    // A word that begins with # begins a comment, at the start of a line or after a
    // command; a # inside a word or a quoted text is the text's own.
    {"comment after blanks", "   # note\nsize 100 50\nprint\n", 0, "", "100 pixels by 50 pixels\n"},
    {"comment after a command", "size 100 50 # the default\nprint\t#done\n", 0, "", "100 pixels by 50 pixels\n"},
    {"comment with a quote in it", "size 100 50 # \"open\nprint\n", 0, "", "100 pixels by 50 pixels\n"},
    {"# inside a word", "size 100 50#\n", 2, "line 1: cannot understand \"size 100 50#\"\n"},
    {"# in a quoted text", "click \"# not a comment\"\n", 2,
     "line 1: nothing to click there: no \"# not a comment\" in the active dialog\n"},
    {"comment after the end", "post 2 0 0\n  # done\n", 0, ""},
    // Messages whose parameters are addresses: refused, the rest runs.
    {"WM_SETTEXT", "size 100 50\npost 12 0 4096\nprint\n", 2,
     "line 2: post: message 12 takes an address, which a script cannot give\n", "100 pixels by 50 pixels\n"},
    {"WM_GETTEXT", "post 13 80 4096\n", 2, "line 1: post: message 13 takes an address, which a script cannot give\n"},
    {"WM_CREATE", "post 1 0 65536\n", 2, "line 1: post: message 1 takes an address, which a script cannot give\n"},
    {"WM_NCCREATE", "post 129 0 1\n", 2, "line 1: post: message 129 takes an address, which a script cannot give\n"},
    {"WM_GETMINMAXINFO", "post 36 0 8\n", 2, "line 1: post: message 36 takes an address, which a script cannot give\n"},
    {"WM_NCCALCSIZE", "post 131 0 8\n", 2, "line 1: post: message 131 takes an address, which a script cannot give\n"},
    // Numbers are decimal, in the command's range.
    {"leading zeros", "size 100 50\nsize 010 020\nprint\n", 2, "line 2: cannot understand \"size 010 020\"\n",
     "100 pixels by 50 pixels\n"},
    {"hexadecimal", "size 0x10 16\n", 2, "line 1: cannot understand \"size 0x10 16\"\n"},
    {"a plus sign", "size +5 5\n", 2, "line 1: cannot understand \"size +5 5\"\n"},
    {"minus zero", "size -0 5\n", 2, "line 1: cannot understand \"size -0 5\"\n"},
    {"too large", "size 32768 5\n", 2, "line 1: cannot understand \"size 32768 5\"\n"},
    {"no digits", "mouse - 5\n", 2, "line 1: cannot understand \"mouse - 5\"\n"},
    {"zero and the largest", "size 0 32767\nsize 120 40\nprint\n", 0, "", "120 pixels by 40 pixels\n"},
    // What an error quotes: short, with nothing a terminal would act on.
    {"escape sequence", "bad\x1b[31mred\x07\n", 2, "line 1: cannot understand \"bad\\x1b[31mred\\x07\"\n"},
    {"quotes and backslashes", "say \"a\\b\" \xC3\xA9\n", 2, "line 1: cannot understand \"say \\\"a\\\\b\\\" \\xc3\\xa9\"\n"},
    {"long", "unknown " + std::string(200, 'y') + "\n", 2,
     "line 1: cannot understand \"unknown " + std::string(32, 'y') + "...\"\n"},
    // After a command that ends the program, a command is an error; comments and blanks are not.
    {"WM_DESTROY then print", "post 2 0 0\nprint\nprint\n", 2,
     "line 2: the program has ended; this line and those after it are not carried out\n"},
    {"WM_DESTROY then blanks", "post 2 0 0\n# done\n\v\n\n", 0, ""},
    // A line longer than the bound ends the script.
    {"too long a line", std::string(64 * 1024 + 1, 'x') + "\nprint\n", 2,
     "line 1: the line is longer than 65536 characters; the rest is not read\n"},
    {"the longest line", "size 100 50\nprint" + std::string(64 * 1024 - 5, ' ') + "\n", 0, "", "100 pixels by 50 pixels\n"},
};

void ExpectRuns(const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    process::Result r = Headless(c.script);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    std::string err;
    for (const std::string& line : process::Lines(c.err)) err += kPrefix + line + "\n";
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(RunnerScript, LinesAreReadAsWrittenAndBadOnesRefusedCleanly) { ExpectRuns(kLineCases); }

// A command that clicks an item, a button or a control clicks the middle of the part of
// it that its window holds; where that is nothing, or another window lies over it, the
// line is an error and the rest of the command is dropped. The window starts at 12,12.
const std::vector<LineCase> kClickCases = {
    {"no such item", "menu Nope\n", 2, "line 1: nothing to click there: no \"Nope\" on the menu bar\n"},
    {"no such item in the pop-up", "menu Colors Nope\n", 2,
     "line 1: nothing to click there: no \"Nope\" in an open menu\n"},
    {"no such control", "menu Units\nclick Nope\nclick Cancel\nprint\n", 2,
     "line 2: nothing to click there: no \"Nope\" in the active dialog\n", "472 pixels by 312 pixels\n"},
    // A window with no width has no room for an item on its bar or for its system-menu box.
    {"a bar of no width", "size 0 100\nmenu Units\n", 2,
     "line 2: nothing to click there: \"Units\" on the menu bar has no room in its window\n"},
    {"a caption of no width", "size 0 100\nsysmenu About...\n", 2,
     "line 2: nothing to click there: the system-menu box has no room in its window\n"},
    // The Units dialog dragged up over the main window's menu bar.
    {"under another window", "menu Units\ndrag 150 85 150 25\nmenu Units\nclick Cancel\nprint\n", 2,
     "line 3: nothing to click there: \"Units\" on the menu bar is under another window\n",
     "472 pixels by 312 pixels\n"},
    // Narrow, with "Units" on the bar's second line: reached.
    {"a narrow window", "size 52 100\nmenu Units\nclick Inches\nclick Ok\nprint\n", 0, "",
     "0.665 inches by 1.28 inches\n"},
};

TEST(RunnerScript, ClicksThatHitNothingAreErrors) { ExpectRuns(kClickCases); }

// A script that cannot be read is an error, not an empty script.
TEST(RunnerScript, ReadErrorsEndWithStatusTwo) {
  support::PrivateDir made("runner");
  const std::string& dir = made.path();
  ASSERT_FALSE(dir.empty());
  process::Result named = Headless("", {dir});
  EXPECT_EQ(named.exitCode, 2);
  EXPECT_EQ(named.err, kPrefix + ("cannot read " + dir + ": Is a directory\n"));
  process::Result onInput = process::Run("/bin/sh", {"-c", "exec \"$0\" - < \"$1\"", TAVRINEL_HEADLESS, dir}, "");
  EXPECT_EQ(onInput.exitCode, 2);
  EXPECT_EQ(onInput.err, std::string(kPrefix) + "cannot read standard input: Is a directory\n");
}

// An endless input without a newline is refused at the bound, in little memory.
TEST(RunnerScript, EndlessLineEndsAtTheBound) {
#if defined(__SANITIZE_ADDRESS__)
  const char* limit = "unlimited";  // AddressSanitizer reserves more than any such limit
#else
  const char* limit = "400000";  // KiB
#endif
  process::Result r =
      process::Run("/bin/sh", {"-c", "ulimit -v \"$1\" && exec \"$0\" - < /dev/zero", TAVRINEL_HEADLESS, limit}, "");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, std::string(kPrefix) + "line 1: the line is longer than 65536 characters; the rest is not read\n");
}

}  // namespace
