// tavrinel-headless: the program on the headless screen, driven by a script.
//
//   tavrinel-headless [--screen WxH] [--screen-mm WxH] [--monitor X,Y,W,H,WMM,HMM]... [--dpi N]
//                     [SCRIPT | -]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/kernel/task.h"
#include "platform/screen/dpi_setting.h"
#include "programs/runner/script.h"
#include "platform/screen/headless/headless_screen.h"

namespace {

bool ParseSize(const char* text, int& w, int& h) {
  char x = 0;
  char extra = 0;
  return std::sscanf(text, "%d%c%d%c", &w, &x, &h, &extra) == 3 && (x == 'x' || x == 'X') && w >= 0 && h >= 0 &&
         w <= 32767 && h <= 32767;
}

// X,Y,W,H,WMM,HMM: a monitor's place and size in pixels, then its size in millimetres.
bool ParseMonitor(const char* text, screen::Monitor& m) {
  int x = 0, y = 0, w = 0, h = 0, wmm = 0, hmm = 0;
  char extra = 0;
  if (std::sscanf(text, "%d,%d,%d,%d,%d,%d%c", &x, &y, &w, &h, &wmm, &hmm, &extra) != 6) return false;
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || wmm < 0 || hmm < 0 || x > 32767 - w || y > 32767 - h || wmm > 32767 ||
      hmm > 32767)
    return false;
  m = screen::Monitor{{x, y, x + w, y + h}, wmm, hmm};
  return true;
}

int Usage() {
  std::fputs(
      "usage: tavrinel-headless [--screen WxH] [--screen-mm WxH] [--monitor X,Y,W,H,WMM,HMM]... [--dpi N]\n"
      "                         [SCRIPT | -]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 640, height = 480, widthMm = 208, heightMm = 156;
  const char* scriptPath = nullptr;
  std::vector<screen::Monitor> monitors;
  // The headless desktop's own setting is 96 dots per inch.
  int dpi = screen::DpiSetting(nullptr);
  bool screenGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dpi" && i + 1 < argc) {
      if (!screen::ParseDpi(argv[++i], dpi)) return Usage();
      continue;
    }
    if (a == "--monitor" && i + 1 < argc) {
      screen::Monitor m;
      if (!ParseMonitor(argv[++i], m)) return Usage();
      monitors.push_back(m);
      continue;
    }
    if ((a == "--screen" || a == "--screen-mm") && i + 1 < argc) {
      int w = 0, h = 0;
      if (!ParseSize(argv[++i], w, h)) return Usage();
      screenGiven = true;
      if (a == "--screen") {
        // 0 is allowed: a broken display that reports no pixels.
        width = w;
        height = h;
      } else {
        widthMm = w;
        heightMm = h;
      }
    } else if (!scriptPath && (a == "-" || a.empty() || a[0] != '-')) {
      scriptPath = argv[i];
    } else {
      return Usage();
    }
  }
  std::ifstream file;
  std::istream* script = &std::cin;
  if (scriptPath && std::string(scriptPath) != "-") {
    file.open(scriptPath);
    if (!file) {
      std::fprintf(stderr, "tavrinel-headless: cannot read %s\n", scriptPath);
      return 2;
    }
    script = &file;
  }
  // Monitors make up the screen; a size for it as well would say two things.
  if (!monitors.empty() && screenGiven) return Usage();
  if (monitors.empty()) monitors.push_back(screen::Monitor{{0, 0, width, height}, widthMm, heightMm});
  screen::HeadlessScreen headless(monitors, dpi);
  runner::ScriptRunner runner(*script, headless, std::cout, std::cerr);
  headless.setInputSource(&runner);
  screen::SetBackend(&headless);
  kernel::TaskStart start = kernel::StartInstance("headless");
  int code = kernel::RunTask(start);
  std::cout.flush();
  kernel::EndInstance();
  return runner.hadErrors() ? 2 : code;
}
