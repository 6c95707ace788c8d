// The start-up's one tested failure: a class that cannot be registered ends the
// program silently with 0, before any window exists.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/inspect.h"
#include "platform/kernel/task.h"
#include "programs/runner/script.h"

namespace {

LONG OtherProc(HWND h, WORD m, WORD w, LONG l) { return DefWindowProc(h, m, w, l); }

TEST(Startup, FailedClassRegistrationEndsSilentlyWithZero) {
  std::istringstream script("");
  std::ostringstream out, err;
  screen::HeadlessScreen headless(640, 480, 208, 156);
  runner::ScriptRunner runner(script, headless, out, err);
  headless.setInputSource(&runner);
  screen::SetBackend(&headless);

  // The class name is taken, so the program's RegisterClass fails.
  WNDCLASS wc{};
  wc.lpfnWndProc = OtherProc;
  wc.lpszClassName = "Tavrinel";
  ASSERT_TRUE(RegisterClass(&wc));

  kernel::TaskStart start;
  start.instance = 1;
  EXPECT_EQ(kernel::RunTask(start), 0);
  EXPECT_TRUE(inspect::AllWindows().empty());
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
