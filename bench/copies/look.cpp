// tavrinel-copies-look: what bench/copies_races reads of a copy of tavrinel on the X
// display named by $DISPLAY (a bare Xvfb: no window manager).
//
//   tavrinel-copies-look window PID       waits (up to 10 s) until PID's main window is
//       viewable and prints its id
//   tavrinel-copies-look grab WINDOW X,Y,W,H FILE  writes that part of the window's
//       present picture to FILE
//   tavrinel-copies-look match WINDOW X,Y,W,H FILE...  looks at that part of the window
//       until it is one of the pictures FILE... and prints that file's name, or "none"
//       after 10 s
//   tavrinel-copies-look distinct FILE...  fails, naming them, where two pictures are
//       the same
//
// A picture the program has not finished painting is none of the saved ones, so
// "match" reads the choices a copy came up with from its first complete paint, however
// long that takes, and never from half a paint.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(10);
const char kTitle[] = "Tavrinel is the Window?";

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
  bool operator==(const Picture&) const = default;
};

long PidOf(Display* dpy, Window w) {
  static Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1 && format == 32)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

bool IsMainWindow(Display* dpy, Window w) {
  char* name = nullptr;
  bool is = XFetchName(dpy, w, &name) && name && std::strcmp(name, kTitle) == 0;
  if (name) XFree(name);
  return is;
}

Window FindWindow(Display* dpy, long pid) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable && PidOf(dpy, children[i]) == pid &&
        IsMainWindow(dpy, children[i]))
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

struct Part {
  int x = 0, y = 0, width = 0, height = 0;
};

bool ParsePart(const char* text, Part& part) {
  return std::sscanf(text, "%d,%d,%d,%d", &part.x, &part.y, &part.width, &part.height) == 4 && part.x >= 0 &&
         part.y >= 0 && part.width > 0 && part.height > 0;
}

// That part of the window's picture; empty while the window is not viewable (or
// smaller than the part).
Picture Look(Display* dpy, Window w, const Part& part) {
  Picture p;
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return p;
  if (part.x + part.width > a.width || part.y + part.height > a.height) return p;
  XImage* img = XGetImage(dpy, w, part.x, part.y, static_cast<unsigned>(part.width),
                          static_cast<unsigned>(part.height), AllPlanes, ZPixmap);
  if (!img) return p;
  p.width = part.width;
  p.height = part.height;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.pixels[static_cast<size_t>(y) * p.width + x] = static_cast<uint32_t>(XGetPixel(img, x, y) & 0xffffff);
  XDestroyImage(img);
  return p;
}

bool Write(const char* file, const Picture& p) {
  FILE* f = std::fopen(file, "wb");
  if (!f) return false;
  std::fprintf(f, "%d %d\n", p.width, p.height);
  std::fwrite(p.pixels.data(), sizeof(uint32_t), p.pixels.size(), f);
  return std::fclose(f) == 0;
}

bool Read(const char* file, Picture& p) {
  FILE* f = std::fopen(file, "rb");
  if (!f) return false;
  bool ok = std::fscanf(f, "%d %d", &p.width, &p.height) == 2 && std::fgetc(f) == '\n' && p.width > 0 &&
            p.height > 0 && p.width <= 16384 && p.height <= 16384;
  if (ok) {
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    ok = std::fread(p.pixels.data(), sizeof(uint32_t), p.pixels.size(), f) == p.pixels.size();
  }
  std::fclose(f);
  return ok;
}

int Usage() {
  std::fprintf(stderr, "usage: tavrinel-copies-look window PID | grab WINDOW X,Y,W,H FILE | "
                       "match WINDOW X,Y,W,H FILE... | distinct FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string what = argv[1];
  if (what == "distinct") {
    std::vector<Picture> pictures(static_cast<size_t>(argc - 2));
    for (int i = 2; i < argc; ++i)
      if (!Read(argv[i], pictures[static_cast<size_t>(i - 2)])) {
        std::fprintf(stderr, "tavrinel-copies-look: cannot read %s\n", argv[i]);
        return 1;
      }
    for (size_t i = 0; i < pictures.size(); ++i)
      for (size_t j = i + 1; j < pictures.size(); ++j)
        if (pictures[i] == pictures[j]) {
          std::fprintf(stderr, "tavrinel-copies-look: %s and %s are the same picture\n", argv[i + 2], argv[j + 2]);
          return 1;
        }
    return 0;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "tavrinel-copies-look: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  const auto deadline = Clock::now() + kPatience;
  if (what == "window") {
    const long pid = std::strtol(argv[2], nullptr, 10);
    for (Window w = 0; Clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(1)))
      if ((w = FindWindow(dpy, pid))) {
        std::printf("%lu\n", w);
        return 0;
      }
    return 1;
  }
  const Window w = std::strtoul(argv[2], nullptr, 0);
  Part part;
  if (argc < 5 || !ParsePart(argv[3], part)) return Usage();
  if (what == "grab" && argc == 5) {
    const Picture p = Look(dpy, w, part);
    return !p.pixels.empty() && Write(argv[4], p) ? 0 : 1;
  }
  if (what != "match") return Usage();
  std::vector<Picture> known(static_cast<size_t>(argc - 4));
  for (int i = 4; i < argc; ++i)
    if (!Read(argv[i], known[static_cast<size_t>(i - 4)])) {
      std::fprintf(stderr, "tavrinel-copies-look: cannot read %s\n", argv[i]);
      return 1;
    }
  while (Clock::now() < deadline) {
    const Picture shown = Look(dpy, w, part);
    for (size_t i = 0; i < known.size(); ++i)
      if (shown == known[i]) {
        std::printf("%s\n", argv[i + 4]);
        return 0;
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("none\n");
  return 0;
}
