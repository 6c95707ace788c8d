// tavrinel: the program in windows of its own on the X display named by $DISPLAY.
//
// Exit status: what the program returns (0 after a normal end); 3 when there is no
// display to open; 1 when the connection to the X server breaks.
#include <csignal>
#include <cstdio>

#include "platform/kernel/task.h"
#include "platform/screen/x11/x11_screen.h"

int main() {
  // A write to a server that has gone must fail and end us through the X library's
  // error handler, with its message, not kill us silently.
  std::signal(SIGPIPE, SIG_IGN);
  std::string error;
  std::unique_ptr<screen::X11Screen> x11 = screen::X11Screen::Open(nullptr, error);
  if (!x11) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 3;
  }
  screen::SetBackend(x11.get());
  std::string display = x11->displayName();
  kernel::TaskStart start = kernel::StartInstance(display.c_str());
  int code = kernel::RunTask(start);
  kernel::EndInstance();
  screen::SetBackend(nullptr);
  x11.reset();
  return code;
}
