#include "tests/x11/x11_support.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

int Xdotool(const std::string& display, const std::vector<std::string>& args, std::string* out) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  process::Child xdotool(argv, {.env = {"DISPLAY=" + display}, .error = process::Stream::Null});
  if (!xdotool.wait(-1)) return -1;
  if (out) *out = xdotool.out();
  return xdotool.status();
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

bool Xvfb::start(std::string& why, const std::vector<std::string>& launcher, const std::vector<std::string>& arguments) {
  for (const std::string& program : {std::string("Xvfb"), launcher.empty() ? std::string("Xvfb") : launcher[0]}) {
    if (!HaveProgram(program)) {
      why = program + " is not installed";
      return false;
    }
  }
  // The server writes its display number on its standard output when it is ready
  // for clients.
  std::vector<std::string> command = launcher;
  for (const char* word : {"Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-dpi", "96", "-nolisten", "tcp",
                           "-noreset"})
    command.push_back(word);
  command.insert(command.end(), arguments.begin(), arguments.end());
  server_ = process::Child(command, {.error = process::Stream::Null});
  std::string number;
  server_.readLine(number, 10000);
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
  if (dpy_ && server_.started() && !server_.ended()) {
    // Our own connection breaks too; close it only while the server still answers.
    XCloseDisplay(dpy_);
  }
  dpy_ = nullptr;
  server_.kill();
}

// ---- a window manager ---------------------------------------------------------------------

namespace {
// Whether a window manager has taken the window in: managers put WM_STATE on the
// windows they manage.
bool TakenIn(Display* dpy, ::Window window) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(dpy, window, XInternAtom(dpy, "WM_STATE", False), 0, 2, False, AnyPropertyType, &actual, &format,
                     &count, &after, &data);
  if (data) XFree(data);
  return actual != None;
}

// Shows a probe window until a manager takes it in, for at most ms; whether one did.
// The request is made again now and then: a manager still setting itself up can drop
// it (openbox does, for a window shown in its first tens of milliseconds), and a
// window asked for then would never appear.
bool ProbeTakenIn(Display* dpy, int ms) {
  ::Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
  bool taken = false;
  for (int waited = 0; waited < ms && !taken; waited += 100) {
    XMapWindow(dpy, probe);
    for (int i = 0; i < 10 && !taken; ++i, Sleep(10)) taken = TakenIn(dpy, probe);
  }
  XDestroyWindow(dpy, probe);
  XSync(dpy, False);
  return taken;
}
}  // namespace

bool StartWindowManager(const Xvfb& server, const std::string& name, process::Child& manager, std::string& why) {
  if (!HaveProgram(name)) {
    why = name + " is not installed";
    return false;
  }
  std::vector<std::string> argv{name};
  std::vector<std::string> env{"DISPLAY=" + server.display()};
  // twm: windows go where they ask to, or anywhere, rather than where the user drags an
  // outline; its settings come on its standard input. In a UTF-8 locale it wants a
  // font set that a bare Xvfb does not have, and ends at once: it runs in the C locale.
  if (name == "twm") {
    argv.insert(argv.end(), {"-f", "/dev/stdin"});
    env.push_back("LC_ALL=C");
  }
  manager = process::Child(argv, {.env = env, .input = process::Stream::Pipe, .output = process::Stream::Null,
                                  .error = process::Stream::Null});
  if (name == "twm") manager.send("UsePPosition \"on\"\nRandomPlacement\nNoGrabServer\n");
  manager.closeInput();
  // The first probe, shown at once, is taken in by the manager's look at the windows
  // already there once it runs; the second, shown after that, only when it also takes
  // in new ones. (Nothing here asks for the root itself, which would stop a manager
  // that asks for it at that moment.)
  if (!ProbeTakenIn(server.connection(), 5000)) {
    why = name + " did not start";
    return false;
  }
  if (!ProbeTakenIn(server.connection(), 5000)) {
    why = name + " takes in no new window";
    return false;
  }
  return true;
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

namespace {

// Our windows straight on the root, or inside the frames of a window manager.
void CollectWindowsOf(Display* dpy, ::Window parent, pid_t pid, int depth, std::vector<unsigned long>& out) {
  ::Window root = 0, up = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, parent, &root, &up, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
    std::vector<long> p = CardinalProperty(dpy, children[i], "_NET_WM_PID");
    if (p.size() == 1 && p[0] == pid) out.push_back(children[i]);
    else if (depth > 0) CollectWindowsOf(dpy, children[i], pid, depth - 1, out);
  }
  if (children) XFree(children);
}

}  // namespace

std::vector<unsigned long> WindowsOf(Display* dpy, pid_t pid) {
  std::vector<unsigned long> out;
  CollectWindowsOf(dpy, DefaultRootWindow(dpy), pid, 2, out);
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
