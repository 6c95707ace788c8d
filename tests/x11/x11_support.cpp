#include "tests/x11/x11_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace x11test {

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

Child Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  Child c;
  int err[2];
  if (pipe2(err, O_CLOEXEC)) return c;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], 2);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    for (const std::string& e : env) {
      size_t eq = e.find('=');
      if (eq == std::string::npos) unsetenv(e.c_str());
      else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(err[1]);
  c.pid = pid;
  c.errFd = err[0];
  fcntl(c.errFd, F_SETFL, O_NONBLOCK);
  return c;
}

static void Drain(Child& c) {
  if (c.errFd < 0) return;
  char buf[4096];
  for (;;) {
    ssize_t k = read(c.errFd, buf, sizeof buf);
    if (k > 0) {
      c.err.append(buf, static_cast<size_t>(k));
      continue;
    }
    if (k == 0) {
      close(c.errFd);
      c.errFd = -1;
    }
    return;
  }
}

bool WaitExit(Child& c, int ms) {
  if (c.ended) return true;
  if (c.pid < 0) return false;
  auto start = Clock::now();
  for (;;) {
    Drain(c);
    int status = 0;
    pid_t r = waitpid(c.pid, &status, WNOHANG);
    if (r == c.pid) {
      c.ended = true;
      c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (c.errFd >= 0) {
        fcntl(c.errFd, F_SETFL, 0);
        Drain(c);
      }
      return true;
    }
    if (MsSince(start) >= ms) return false;
    Sleep(5);
  }
}

void Kill(Child& c) {
  if (c.pid > 0 && !c.ended) {
    kill(c.pid, SIGKILL);
    WaitExit(c, 5000);
  }
  if (c.errFd >= 0) {
    close(c.errFd);
    c.errFd = -1;
  }
}

int Xdotool(const std::string& display, const std::vector<std::string>& args, std::string* out) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC)) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>("xdotool")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp("xdotool", argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  std::string text;
  char buf[1024];
  ssize_t k;
  while ((k = read(pipeFds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(k));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitIdle(pid_t pid, int ms) {
  // Fields 3 (state) and 14, 15 (user and system time) of /proc/PID/stat.
  auto sample = [pid](char& state, long long& ticks) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field) fields.push_back(field);
    if (fields.size() < 13) return false;
    state = fields[0][0];
    ticks = std::stoll(fields[11]) + std::stoll(fields[12]);
    return true;
  };
  auto start = Clock::now();
  Sleep(15);
  char lastState = 0;
  long long lastTicks = -1;
  int quiet = 0;
  while (MsSince(start) < ms) {
    char state = 0;
    long long ticks = 0;
    if (!sample(state, ticks) || state == 'Z' || state == 'X') return false;  // gone
    quiet = (state == 'S' && ticks == lastTicks && lastState == 'S') ? quiet + 1 : 0;
    if (quiet >= 2) return true;
    lastState = state;
    lastTicks = ticks;
    Sleep(15);
  }
  return false;
}

// ---- the server ------------------------------------------------------------------------

Xvfb::~Xvfb() { stop(); }

bool Xvfb::start(std::string& why) {
  if (!HaveProgram("Xvfb")) {
    why = "Xvfb is not installed";
    return false;
  }
  int fds[2];
  if (pipe(fds)) {
    why = "no pipe";
    return false;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-dpi", "96", "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  pid_ = pid;
  // The server writes its display number when it is ready for clients.
  std::string number;
  auto begin = Clock::now();
  while (MsSince(begin) < 10000) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    ssize_t k = read(fds[0], &c, 1);
    if (k <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    why = "Xvfb did not start";
    stop();
    return false;
  }
  name_ = ":" + number;
  dpy_ = XOpenDisplay(name_.c_str());
  if (!dpy_) {
    why = "cannot open " + name_;
    stop();
    return false;
  }
  XSetErrorHandler(IgnoreErrors);
  return true;
}

void Xvfb::stop() {
  if (dpy_ && pid_ > 0) {
    // Our own connection breaks too; close it only while the server still answers.
    XCloseDisplay(dpy_);
  }
  dpy_ = nullptr;
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

// ---- looking at windows ------------------------------------------------------------------

std::vector<long> CardinalProperty(Display* dpy, unsigned long window, const char* name, const char* type) {
  Atom prop = XInternAtom(dpy, name, False);
  Atom want = XInternAtom(dpy, type, False);
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(dpy, window, prop, 0, 1 << 20, False, want, &actual, &format, &count, &after, &data) ==
          Success &&
      format == 32 && data) {
    auto* values = reinterpret_cast<long*>(data);
    out.assign(values, values + count);
  }
  if (data) XFree(data);
  return out;
}

std::string TextProperty(Display* dpy, unsigned long window, const char* name) {
  Atom prop = XInternAtom(dpy, name, False);
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(dpy, window, prop, 0, 1 << 16, False, AnyPropertyType, &actual, &format, &count, &after,
                         &data) == Success &&
      format == 8 && data)
    out.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return out;
}

std::vector<unsigned long> WindowsOf(Display* dpy, pid_t pid) {
  std::vector<unsigned long> out;
  ::Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
    std::vector<long> p = CardinalProperty(dpy, children[i], "_NET_WM_PID");
    if (p.size() == 1 && p[0] == pid) out.push_back(children[i]);
  }
  if (children) XFree(children);
  return out;
}

unsigned long WaitForWindow(Display* dpy, pid_t pid, const std::string& name, int ms) {
  auto start = Clock::now();
  while (MsSince(start) < ms) {
    for (unsigned long w : WindowsOf(dpy, pid))
      if (TextProperty(dpy, w, "WM_NAME") == name) return w;
    Sleep(10);
  }
  return 0;
}

gdi::Rect WindowRect(Display* dpy, unsigned long window) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, window, &a)) return {};
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
  return {x, y, x + a.width, y + a.height};
}

bool OverrideRedirect(Display* dpy, unsigned long window) {
  XWindowAttributes a;
  return XGetWindowAttributes(dpy, window, &a) && a.override_redirect;
}

unsigned long TransientFor(Display* dpy, unsigned long window) {
  ::Window owner = 0;
  return XGetTransientForHint(dpy, window, &owner) ? owner : 0;
}

std::vector<gdi::Pixel> GrabScreen(Display* dpy, int& width, int& height) {
  width = DisplayWidth(dpy, DefaultScreen(dpy));
  height = DisplayHeight(dpy, DefaultScreen(dpy));
  std::vector<gdi::Pixel> out(static_cast<size_t>(width) * height);
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!img) return {};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out[static_cast<size_t>(y) * width + x] = XGetPixel(img, x, y) & 0xFFFFFF;
  XDestroyImage(img);
  return out;
}

void SendDeleteWindow(Display* dpy, unsigned long window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, window, False, NoEventMask, &e);
  XSync(dpy, False);
}

}  // namespace x11test
