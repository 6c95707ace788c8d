// What the X11 tests share: an Xvfb server of their own, xdotool, and looking at the
// screen and at our windows through a connection of the test's own. Child processes
// are tests/support/process.h's.
#ifndef TAVRINEL_TESTS_X11_SUPPORT_H
#define TAVRINEL_TESTS_X11_SUPPORT_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/gdi/geometry.h"
#include "platform/gdi/surface.h"
#include "tests/support/process.h"

typedef struct _XDisplay Display;

namespace x11test {

// Whether an executable of this name is on PATH.
bool HaveProgram(const std::string& name);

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
  // `launcher` comes before the server's command ("unshare --ipc": a server that
  // cannot see our shared memory), `arguments` after its own ("-extension MIT-SHM").
  bool start(std::string& why, const std::vector<std::string>& launcher = {},
             const std::vector<std::string>& arguments = {});
  void stop();  // kills the server, as a crash would
  const std::string& display() const { return name_; }
  Display* connection() const { return dpy_; }

 private:
  process::Child server_;
  std::string name_;
  Display* dpy_ = nullptr;
};

// Starts this window manager ("openbox", "twm") on the server and waits until it
// takes in windows shown from then on; false, with `why`, where it is missing, did not
// start or takes in none.
bool StartWindowManager(const Xvfb& server, const std::string& name, process::Child& manager, std::string& why);

// The mapped top-level windows whose _NET_WM_PID is `pid`, bottom to top (on the root,
// or in a window manager's frames).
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
