// What the X11 tests share: an Xvfb server of their own, child processes, xdotool, and
// looking at the screen and at our windows through a connection of the test's own.
#ifndef TAVRINEL_TESTS_X11_SUPPORT_H
#define TAVRINEL_TESTS_X11_SUPPORT_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/gdi/geometry.h"
#include "platform/gdi/surface.h"

typedef struct _XDisplay Display;

namespace x11test {

// Whether an executable of this name is on PATH.
bool HaveProgram(const std::string& name);

// A child process; its standard error is collected.
struct Child {
  pid_t pid = -1;
  int errFd = -1;
  std::string err;
  int status = -1;  // exit code once it has ended, -1 while it runs or when killed
  bool ended = false;
};

// Starts `argv` with the environment changed by `env`: "NAME=value" sets, "NAME" unsets.
Child Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env);
// Waits up to `ms` milliseconds for the child to end; true when it has.
bool WaitExit(Child& child, int ms);
void Kill(Child& child);

// Runs xdotool on `display` to its end; its exit code.
int Xdotool(const std::string& display, const std::vector<std::string>& args, std::string* out = nullptr);

// Waits until the process sleeps and has used no CPU for a little while (it waits for
// input), up to `ms` milliseconds.
bool WaitIdle(pid_t pid, int ms = 5000);

// An Xvfb server on a free display number, 800 by 600 pixels, 24 bits, 96 dots per inch.
class Xvfb {
 public:
  Xvfb() = default;
  ~Xvfb();
  bool start(std::string& why);
  void stop();  // kills the server, as a crash would
  const std::string& display() const { return name_; }
  Display* connection() const { return dpy_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* dpy_ = nullptr;
};

// The mapped top-level windows whose _NET_WM_PID is `pid`, bottom to top.
std::vector<unsigned long> WindowsOf(Display* dpy, pid_t pid);
// Waits up to `ms` for a mapped window of `pid` with this WM_NAME; 0 if none came.
unsigned long WaitForWindow(Display* dpy, pid_t pid, const std::string& name, int ms = 5000);

std::string TextProperty(Display* dpy, unsigned long window, const char* name);
std::vector<long> CardinalProperty(Display* dpy, unsigned long window, const char* name, const char* type = "CARDINAL");
gdi::Rect WindowRect(Display* dpy, unsigned long window);  // on the root, in pixels
bool OverrideRedirect(Display* dpy, unsigned long window);
unsigned long TransientFor(Display* dpy, unsigned long window);

// The pixels of the whole screen, 0x00RRGGBB.
std::vector<gdi::Pixel> GrabScreen(Display* dpy, int& width, int& height);

// Asks the window to close as a window manager would: WM_DELETE_WINDOW.
void SendDeleteWindow(Display* dpy, unsigned long window);

}  // namespace x11test

#endif
