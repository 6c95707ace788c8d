// tavrinel-headless: the program on the headless screen, driven by a script.
//
//   tavrinel-headless [--screen WxH] [--screen-mm WxH] [--monitor X,Y,W,H,WMM,HMM]... [--dpi N]
//                     [SCRIPT | -]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/kernel/task.h"
#include "platform/screen/dpi_setting.h"
#include "platform/screen/headless/headless_screen.h"
#include "programs/runner/script.h"

namespace {

struct Options {
  int width = 640, height = 480;  // pixels; 0 is allowed: a broken display that reports none
  int widthMm = 208, heightMm = 156;
  bool screenGiven = false;
  std::vector<screen::Monitor> monitors;
  int dpi = screen::DpiSetting(nullptr, nullptr);  // the headless desktop's own setting is 96 dots per inch
  const char* script = nullptr;           // nullptr or "-": standard input
};

bool ParseSize(const char* text, int& w, int& h) {
  char x = 0;
  char extra = 0;
  return std::sscanf(text, "%d%c%d%c", &w, &x, &h, &extra) == 3 && (x == 'x' || x == 'X') && w >= 0 && h >= 0 &&
         w <= 32767 && h <= 32767;
}

// False on anything it does not know. An option that takes a value reads it from the
// next argument.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--dpi" && value) {
      if (!screen::ParseDpi(value, o.dpi)) return false;
      ++i;
    } else if (a == "--monitor" && value) {
      screen::Monitor m;
      if (!runner::ParseMonitor(value, m)) return false;
      o.monitors.push_back(m);
      ++i;
    } else if (a == "--screen" && value) {
      if (!ParseSize(value, o.width, o.height)) return false;
      o.screenGiven = true;
      ++i;
    } else if (a == "--screen-mm" && value) {
      if (!ParseSize(value, o.widthMm, o.heightMm)) return false;
      o.screenGiven = true;
      ++i;
    } else if (!o.script && (a == "-" || a.empty() || a[0] != '-')) {
      o.script = argv[i];
    } else {
      return false;
    }
  }
  // Monitors make up the screen; a size for it as well would say two things.
  return o.monitors.empty() || !o.screenGiven;
}

int Usage() {
  std::fputs(
      "usage: tavrinel-headless [--screen WxH] [--screen-mm WxH] [--monitor X,Y,W,H,WMM,HMM]... [--dpi N]\n"
      "                         [SCRIPT | -]\n",
      stderr);
  return 2;
}

// The script, read straight from its descriptor so that a failed read reaches the
// runner as an error of the stream (badbit), not as the script's end.
class ScriptInput : public std::streambuf {
 public:
  explicit ScriptInput(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override {
    ssize_t n;
    do n = ::read(fd_, buffer_, sizeof buffer_);
    while (n < 0 && errno == EINTR);
    // The stream catches this and marks itself bad.
    if (n < 0) throw std::ios_base::failure(std::strerror(errno));
    if (n == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  int fd_;
  char buffer_[4096];
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  bool fromStdin = !options.script || std::string(options.script) == "-";
  const char* name = fromStdin ? "standard input" : options.script;
  int fd = fromStdin ? 0 : ::open(options.script, O_RDONLY | O_CLOEXEC);
  struct stat about {};
  if (fd < 0 || ::fstat(fd, &about) != 0 || S_ISDIR(about.st_mode)) {
    std::fprintf(stderr, "tavrinel-headless: cannot read %s: %s\n", name,
                 fd >= 0 && S_ISDIR(about.st_mode) ? std::strerror(EISDIR) : std::strerror(errno));
    return 2;
  }
  ScriptInput input(fd);
  std::istream script(&input);
  std::vector<screen::Monitor> monitors = options.monitors;
  if (monitors.empty())
    monitors.push_back(screen::Monitor{{0, 0, options.width, options.height}, options.widthMm, options.heightMm});
  screen::HeadlessScreen headless(monitors, options.dpi);
  runner::ScriptRunner runner(script, headless, std::cout, std::cerr);
  headless.setInputSource(&runner);
  screen::SetBackend(&headless);
  kernel::TaskStart start = kernel::StartInstance("headless");
  int code = kernel::RunTask(start);
  std::cout.flush();
  kernel::EndInstance();
  // Someone typing at a terminal is not made to end the input as well.
  if (!::isatty(fd)) runner.programEnded();
  return runner.hadErrors() ? 2 : code;
}
