// tavrinel-x11-probe: the measurements of bench/x11/run, made the same way for any X
// program, on the display named by $DISPLAY (a bare Xvfb: no window manager).
//
//   tavrinel-x11-probe start COMMAND...   starts COMMAND and prints
//       "pid PID window 0xID paint MS": the milliseconds from the start to the last
//       change of the window's picture once it has settled (its first complete paint).
//       The picture is read through MIT-SHM where the server has it, a look taking
//       well under a millisecond, so that is about how closely the time is known.
//   tavrinel-x11-probe storm WINDOW N MS  resizes WINDOW N times, spread evenly over
//       MS milliseconds (0: as fast as the server takes them), then prints
//       "last MS match yes|no": the milliseconds from the last resize to the last
//       change of the picture, and whether that picture is what a fresh paint of the
//       same size shows
//   tavrinel-x11-probe resize WINDOW W H N  resizes WINDOW N times, by turns to W by H
//       and to 8 pixels less each way, each time waiting until nothing has been drawn
//       for 150 ms, and prints "resize MS..." : for each, the milliseconds from the
//       request to the last drawing in the window that followed it, as the server's
//       DAMAGE extension reports it (no looking at pictures, so known to a few
//       microseconds)
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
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
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>

namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Reads window pictures through shared memory where the server offers it, into memory
// made ready before the program starts: a look then costs a copy in the server and one
// here, not the transfer of the whole image through the socket, nor page faults, so the
// time of a change is known to a fraction of a millisecond.
struct Reader {
  bool shm = false;
  XShmSegmentInfo segment{};
  size_t capacity = 0;
  XImage* image = nullptr;  // a header over the segment, for the window's present size

  void prepare(Display* dpy, size_t bytes) {
    release(dpy);
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) return;
    segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XShmAttach(dpy, &segment);
    XSync(dpy, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    std::memset(segment.shmaddr, 0, bytes);
    capacity = bytes;
  }
  void release(Display* dpy) {
    dropImage();
    if (!capacity) return;
    XShmDetach(dpy, &segment);
    shmdt(segment.shmaddr);
    capacity = 0;
  }
  void dropImage() {
    if (!image) return;
    image->data = nullptr;
    XDestroyImage(image);
    image = nullptr;
  }
  XImage* sized(Display* dpy, const XWindowAttributes& a) {
    if (image && image->width == a.width && image->height == a.height) return image;
    dropImage();
    size_t bytes = static_cast<size_t>(a.width) * a.height * 4;
    if (bytes > capacity) prepare(dpy, bytes);
    if (!capacity) return nullptr;
    image = XShmCreateImage(dpy, a.visual, static_cast<unsigned>(a.depth), ZPixmap, segment.shmaddr, &segment,
                            static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
    return image;
  }
};
Reader reader;

// The window's picture into `out`: its size, then the image's own bytes (enough to see
// whether anything changed); empty while it is not viewable.
void Picture(Display* dpy, Window w, std::vector<unsigned long>& out) {
  out.clear();
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return;
  XImage* img = reader.shm ? reader.sized(dpy, a) : nullptr;
  bool shared = img && XShmGetImage(dpy, w, img, 0, 0, AllPlanes);
  if (!shared)
    img = XGetImage(dpy, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                    ZPixmap);
  if (!img) return;
  size_t bytes = static_cast<size_t>(img->bytes_per_line) * img->height;
  out.resize(2 + (bytes + sizeof(unsigned long) - 1) / sizeof(unsigned long));
  out[0] = static_cast<unsigned long>(a.width);
  out[1] = static_cast<unsigned long>(a.height);
  std::memcpy(out.data() + 2, img->data, bytes);
  if (!shared) XDestroyImage(img);
}

// Room for pictures as large as the screen, touched once, before anything is timed.
void PrepareLooks(Display* dpy, std::vector<unsigned long>& a, std::vector<unsigned long>& b) {
  size_t bytes = static_cast<size_t>(DisplayWidth(dpy, DefaultScreen(dpy))) * DisplayHeight(dpy, DefaultScreen(dpy)) * 4;
  if (reader.shm) reader.prepare(dpy, bytes);
  for (auto* v : {&a, &b}) {
    v->assign(2 + bytes / sizeof(unsigned long), 0);
    v->clear();
  }
}

// Looks at the window's picture until it has not changed for `quietMs`; the time of
// its last change.
// With nothing changing after the first look, the time of that look: the picture was
// already final then.
Clock::time_point Settle(Display* dpy, Window w, int quietMs, std::vector<unsigned long>* last = nullptr) {
  static std::vector<unsigned long> seen, now;
  if (seen.capacity() == 0) PrepareLooks(dpy, seen, now);
  Picture(dpy, w, seen);
  Clock::time_point changed = Clock::now();
  while (MsBetween(changed, Clock::now()) < quietMs) {
    Picture(dpy, w, now);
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
  Settle(dpy, root, 0);  // makes the looks' memory ready
  // With PROBE_SHOWN set, the screen is also looked at until it first shows anything
  // new (what a compositing manager paints, whatever it maps when).
  const bool watchScreen = std::getenv("PROBE_SHOWN") != nullptr;
  static std::vector<unsigned long> screenBefore, screenNow;
  if (watchScreen) {
    PrepareLooks(dpy, screenBefore, screenNow);
    Picture(dpy, root, screenBefore);
  }
  XSync(dpy, False);
  Clock::time_point begin = Clock::now();
  // Spawned without a copy of this process (whose looks' memory is large): the start
  // then costs what it would from a shell. Not our standard output: whoever reads it
  // waits for its end, not the program's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int failed = posix_spawnp(&pid, command[0], &actions, nullptr, command, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    std::fprintf(stderr, "tavrinel-x11-probe: cannot start %s: %s\n", command[0], std::strerror(failed));
    return 1;
  }
  // The program's first top-level window to be mapped (on the root: a manager's frame
  // round it, where it has one), and when the window itself is mapped: the first window
  // made on the root, wherever the manager then puts it.
  Window w = 0, first = 0;
  Clock::time_point mapped{};
  Clock::time_point firstMapped{}, shown{};
  while (!w || firstMapped == Clock::time_point{} || (watchScreen && shown == Clock::time_point{})) {
    if (watchScreen && shown == Clock::time_point{}) {
      Picture(dpy, root, screenNow);
      if (screenNow != screenBefore) shown = Clock::now();
      if (MsBetween(begin, Clock::now()) > 10000) break;
      pollfd p{ConnectionNumber(dpy), POLLIN, 0};
      if (!XPending(dpy) && poll(&p, 1, 0) <= 0) continue;
    }
    pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    if (!XPending(dpy) && poll(&p, 1, 10000) <= 0) {
      std::fputs("tavrinel-x11-probe: no window appeared\n", stderr);
      return 1;
    }
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == CreateNotify && ev.xcreatewindow.parent == root && !first &&
          !ev.xcreatewindow.override_redirect) {
        first = ev.xcreatewindow.window;
        XSelectInput(dpy, first, StructureNotifyMask);
        XWindowAttributes a;  // mapped before we asked to hear of it
        if (XGetWindowAttributes(dpy, first, &a) && a.map_state != IsUnmapped) firstMapped = Clock::now();
      }
      if (ev.type == MapNotify && ev.xmap.window == first && ev.xmap.event == first) firstMapped = Clock::now();
      if (ev.type == MapNotify && ev.xmap.event == root && !ev.xmap.override_redirect && !w) {
        w = ev.xmap.window;
        mapped = Clock::now();
        if (w == first) firstMapped = mapped;
      }
    }
  }
  Clock::time_point painted = Settle(dpy, w, 500);
  std::printf("pid %d window 0x%lx paint %.1f map %.1f own %.1f shown %.1f\n", static_cast<int>(pid), w,
              MsBetween(begin, painted), MsBetween(begin, mapped), MsBetween(begin, firstMapped),
              watchScreen ? MsBetween(begin, shown) : 0.0);
  return 0;
}

int Storm(Display* dpy, Window w, int n, double spreadMs) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return 1;
  int w0 = a.width, h0 = a.height;
  Settle(dpy, w, 200);
  Clock::time_point begin = Clock::now();
  for (int i = 1; i <= n; ++i) {
    // Up and down by up to 99 pixels, as a drag of the frame would.
    XResizeWindow(dpy, w, static_cast<unsigned>(w0 - 100 + i % 100), static_cast<unsigned>(h0 - 100 + (i * 7) % 100));
    XFlush(dpy);
    if (spreadMs > 0) {
      Clock::time_point due = begin + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double, std::milli>(spreadMs * i / n));
      while (Clock::now() < due) {
      }
    }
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

int Resize(Display* dpy, Window w, int width, int height, int n) {
  int eventBase = 0, errorBase = 0;
  if (!XDamageQueryExtension(dpy, &eventBase, &errorBase)) {
    std::fputs("tavrinel-x11-probe: the server has no DAMAGE extension\n", stderr);
    return 1;
  }
  Damage damage = XDamageCreate(dpy, w, XDamageReportRawRectangles);
  XSync(dpy, False);
  // Waits until nothing is drawn for quietMs; the time of the last drawing, or `since`.
  auto quiet = [&](Clock::time_point since, int quietMs) {
    Clock::time_point last = since;
    for (;;) {
      while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == eventBase + XDamageNotify) last = Clock::now();
      }
      pollfd p{ConnectionNumber(dpy), POLLIN, 0};
      const double left = quietMs - MsBetween(last, Clock::now());
      if (left <= 0) return last;
      poll(&p, 1, static_cast<int>(left) + 1);
    }
  };
  // On top first: the programs measured side by side share one screen, and a drawing
  // under another window is not drawn at all, nor reported.
  XRaiseWindow(dpy, w);
  XResizeWindow(dpy, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(dpy);
  quiet(Clock::now(), 300);
  std::printf("resize");
  for (int i = 0; i < n; ++i) {
    const int less = i % 2 == 0 ? 8 : 0;
    Clock::time_point asked = Clock::now();
    XResizeWindow(dpy, w, static_cast<unsigned>(width - less), static_cast<unsigned>(height - less));
    XFlush(dpy);
    Clock::time_point drawn = quiet(asked, 150);
    std::printf(" %.3f", MsBetween(asked, drawn));
  }
  std::printf("\n");
  XDamageDestroy(dpy, damage);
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
  reader.shm = XShmQueryExtension(dpy) && !std::getenv("PROBE_NO_SHM");
  if (argc >= 3 && std::strcmp(argv[1], "start") == 0) return Start(dpy, argv + 2);
  if (argc == 5 && std::strcmp(argv[1], "storm") == 0)
    return Storm(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]), std::atof(argv[4]));
  if (argc == 6 && std::strcmp(argv[1], "resize") == 0)
    return Resize(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]), std::atoi(argv[4]),
                  std::atoi(argv[5]));
  std::fputs("usage: tavrinel-x11-probe start COMMAND... | storm WINDOW N MS | resize WINDOW W H N\n", stderr);
  return 2;
}
