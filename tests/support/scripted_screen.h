// The headless screen as a test's task runs on it: driven by a script through the
// headless runner, with what print and dump write kept in `out` and the runner's
// complaints in `err`. Once made it is the window system's screen, so the task
// started next runs on it. Header only: a test that links the program's own WinMain
// uses it without the harness.
#ifndef TAVRINEL_TESTS_SUPPORT_SCRIPTED_SCREEN_H
#define TAVRINEL_TESTS_SUPPORT_SCRIPTED_SCREEN_H

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen/headless/headless_screen.h"
#include "programs/runner/script.h"

namespace harness {

struct Screen {
  int width = 640, height = 480, widthMm = 208, heightMm = 156;
  std::vector<screen::Monitor> monitors;  // in place of the one monitor above, when given
  int dpi = 96;
};

struct ScriptedScreen {
  explicit ScriptedScreen(const std::string& text, Screen s = {}) : script(text), headless(MonitorsOf(s), s.dpi) {
    headless.setInputSource(&runner);
    screen::SetBackend(&headless);
  }
  ScriptedScreen(const ScriptedScreen&) = delete;
  ScriptedScreen& operator=(const ScriptedScreen&) = delete;

  std::istringstream script;
  std::ostringstream out, err;
  screen::HeadlessScreen headless;
  runner::ScriptRunner runner{script, headless, out, err};

 private:
  static std::vector<screen::Monitor> MonitorsOf(Screen& s) {
    if (s.monitors.empty()) s.monitors.push_back(screen::Monitor{{0, 0, s.width, s.height}, s.widthMm, s.heightMm});
    return std::move(s.monitors);
  }
};

}  // namespace harness

#endif
