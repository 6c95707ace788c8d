// tavrinel-headless: the program on the headless screen, driven by a script.
//
//   tavrinel-headless [--screen WxH] [--screen-mm WxH] [SCRIPT | -]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/kernel/task.h"
#include "programs/runner/script.h"
#include "platform/screen/headless/headless_screen.h"

namespace {

bool ParseSize(const char* text, int& w, int& h) {
  char x = 0;
  char extra = 0;
  return std::sscanf(text, "%d%c%d%c", &w, &x, &h, &extra) == 3 && (x == 'x' || x == 'X') && w >= 0 && h >= 0 &&
         w <= 32767 && h <= 32767;
}

int Usage() {
  std::fputs("usage: tavrinel-headless [--screen WxH] [--screen-mm WxH] [SCRIPT | -]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 640, height = 480, widthMm = 208, heightMm = 156;
  const char* scriptPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--screen" || a == "--screen-mm") && i + 1 < argc) {
      int w = 0, h = 0;
      if (!ParseSize(argv[++i], w, h)) return Usage();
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
  screen::HeadlessScreen headless(width, height, widthMm, heightMm);
  runner::ScriptRunner runner(*script, headless, std::cout, std::cerr);
  headless.setInputSource(&runner);
  screen::SetBackend(&headless);
  kernel::TaskStart start = kernel::StartInstance("headless");
  int code = kernel::RunTask(start);
  std::cout.flush();
  kernel::EndInstance();
  return runner.hadErrors() ? 2 : code;
}
