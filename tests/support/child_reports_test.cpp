// A child's sanitizer report fails the test that started it, whether the test waits for
// the child's end or kills it, and whatever else the test checks of it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"

namespace {

// A child that writes `text` on its standard error, says so on its standard output,
// and with `stay` runs on until it is killed.
process::Child Writing(const std::string& text, bool stay) {
  return process::Child({"sh", "-c", "printf '%s\\n' \"$0\" >&2; echo written; [ \"$1\" = stay ] && exec sleep 60",
                         text, stay ? "stay" : "end"},
                        {});
}

void EndIt(process::Child& child, bool stay) {
  std::string line;
  ASSERT_TRUE(child.readLine(line));
  if (stay) child.kill();
  else ASSERT_TRUE(child.wait());
}

struct ReportCase {
  const char* text;
  bool stay;  // killed by the test rather than ending by itself
};

TEST(ChildReports, ASanitizerReportFailsTheTest) {
  const ReportCase cases[] = {
      {"==7==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000014", false},
      {"==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000014", true},
      {"==7==ERROR: LeakSanitizer: detected memory leaks", false},
      {"SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior x11_events.cpp:12:3 in", false},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.text);
    process::Child child = Writing(c.text, c.stay);
    EXPECT_NONFATAL_FAILURE(EndIt(child, c.stay), "reported a fault");
  }
}

TEST(ChildReports, OtherErrorsAreTheTestsToJudge) {
  for (bool stay : {false, true}) {
    process::Child child = Writing("tavrinel: cannot open the display \":7\"", stay);
    EndIt(child, stay);
    EXPECT_NE(child.err(), "");
  }
}

}  // namespace
