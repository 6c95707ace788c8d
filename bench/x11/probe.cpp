// tavrinel-x11-probe: the measurements of bench/x11/run, made the same way for any X
// program, on the display named by $DISPLAY (a bare Xvfb: no window manager).
//
//   tavrinel-x11-probe start COMMAND...   starts COMMAND and prints
//       "pid PID window 0xID paint MS": the milliseconds from the start to the last
//       change of the window's picture once it has settled (its first complete paint)
//   tavrinel-x11-probe storm WINDOW N     resizes WINDOW N times as fast as the server
//       takes it, then prints "last MS match yes|no": the milliseconds from the last
//       resize to the last change of the picture, and whether that picture is what a
//       fresh paint of the same size shows
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

std::vector<unsigned long> Picture(Display* dpy, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return {};
  XImage* img =
      XGetImage(dpy, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!img) return {};
  // The image's own bytes, behind its size: enough to see whether anything changed.
  size_t bytes = static_cast<size_t>(img->bytes_per_line) * img->height;
  std::vector<unsigned long> p(2 + (bytes + sizeof(unsigned long) - 1) / sizeof(unsigned long));
  p[0] = static_cast<unsigned long>(a.width);
  p[1] = static_cast<unsigned long>(a.height);
  std::memcpy(p.data() + 2, img->data, bytes);
  XDestroyImage(img);
  return p;
}

// Looks at the window's picture until it has not changed for `quietMs`; the time of
// its last change.
// With nothing changing after the first look, the time of that look: the picture was
// already final then.
Clock::time_point Settle(Display* dpy, Window w, int quietMs, std::vector<unsigned long>* last = nullptr) {
  std::vector<unsigned long> seen = Picture(dpy, w);
  Clock::time_point changed = Clock::now();
  while (MsBetween(changed, Clock::now()) < quietMs) {
    std::vector<unsigned long> now = Picture(dpy, w);
    if (now != seen) {
      changed = Clock::now();
      seen.swap(now);
    }
  }
  if (last) *last = seen;
  return changed;
}

int Start(Display* dpy, char** command) {
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);
  Clock::time_point begin = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    // Not our standard output: whoever reads it waits for its end, not the program's.
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    close(null);
    execvp(command[0], command);
    _exit(127);
  }
  // The program's first top-level window to be mapped.
  Window w = 0;
  while (!w) {
    pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    if (!XPending(dpy) && poll(&p, 1, 10000) <= 0) {
      std::fputs("tavrinel-x11-probe: no window appeared\n", stderr);
      return 1;
    }
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == MapNotify && ev.xmap.event == root && !ev.xmap.override_redirect) w = ev.xmap.window;
    }
  }
  Clock::time_point painted = Settle(dpy, w, 500);
  std::printf("pid %d window 0x%lx paint %.1f\n", static_cast<int>(pid), w, MsBetween(begin, painted));
  return 0;
}

int Storm(Display* dpy, Window w, int n) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return 1;
  int w0 = a.width, h0 = a.height;
  Settle(dpy, w, 200);
  for (int i = 1; i <= n; ++i) {
    // Up and down by up to 99 pixels, as a drag of the frame would.
    XResizeWindow(dpy, w, static_cast<unsigned>(w0 - 100 + i % 100), static_cast<unsigned>(h0 - 100 + (i * 7) % 100));
    XFlush(dpy);
  }
  XSync(dpy, False);
  Clock::time_point lastResize = Clock::now();
  std::vector<unsigned long> after;
  Clock::time_point changed = Settle(dpy, w, 500, &after);
  // A fresh paint of the same size, for comparison.
  XGetWindowAttributes(dpy, w, &a);
  XResizeWindow(dpy, w, static_cast<unsigned>(a.width + 50), static_cast<unsigned>(a.height + 50));
  XSync(dpy, False);
  Settle(dpy, w, 300);
  XResizeWindow(dpy, w, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
  XSync(dpy, False);
  std::vector<unsigned long> fresh;
  Settle(dpy, w, 300, &fresh);
  std::printf("last %.1f match %s\n", MsBetween(lastResize, changed), after == fresh ? "yes" : "no");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fputs("tavrinel-x11-probe: cannot open the display\n", stderr);
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  if (argc >= 3 && std::strcmp(argv[1], "start") == 0) return Start(dpy, argv + 2);
  if (argc == 4 && std::strcmp(argv[1], "storm") == 0)
    return Storm(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]));
  std::fputs("usage: tavrinel-x11-probe start COMMAND... | storm WINDOW N\n", stderr);
  return 2;
}
