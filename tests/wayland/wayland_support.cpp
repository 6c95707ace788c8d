/*
 * Runs a private weston for a test and searches the pictures it draws. Starting makes a runtime
 * directory, brings up Xvfb unless headless, launches weston there and polls until it is ready;
 * stopping takes the same pieces down in reverse. The grabbed picture is a flat row-by-row vector,
 * which the free functions index as y times width plus x, so each of them needs the right width
 * passed along with its pixels.
 */
#include "tests/wayland/wayland_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <X11/Xlib.h>

namespace wltest {

namespace {

// No panel, no animations, no screen saver: the picture is our windows on a plain
// background, the moment they are there.
const char kWestonIni[] =
    "[core]\n"
    "idle-time=0\n"
    "[shell]\n"
    "panel-position=none\n"
    "background-color=0xff808080\n"
    "animation=none\n"
    "close-animation=none\n"
    "startup-animation=none\n"
    "focus-animation=none\n"
    "[input-method]\n"
    "path=/bin/true\n";

bool Exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

Weston::~Weston() { stop(); }

bool Weston::start(std::string& why, const WestonOptions& options) {
  if (!x11test::HaveProgram("weston")) {
    why = "weston is not installed";
    return false;
  }
  dir_ = std::make_unique<support::PrivateDir>("weston");
  if (dir_->path().empty()) {
    why = "no directory for weston";
    return false;
  }
  socket_ = "tavrinel-" + std::to_string(getpid());
  std::string ini = *dir_ / "weston.ini";
  std::ofstream(ini) << kWestonIni;
  // The output's size is given in logical pixels: its picture stays 640 by 480.
  std::vector<std::string> argv = {"weston",
                                   "--config=" + ini,
                                   "--socket=" + socket_,
                                   "--width=" + std::to_string(width() / options.scale),
                                   "--height=" + std::to_string(height() / options.scale),
                                   "--scale=" + std::to_string(options.scale),
                                   "--use-pixman"};
  // Bare names without a value take a variable out of the child's environment, so a desktop
  // session running the tests can't leak its own display into weston.
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir_->path(), "WAYLAND_DISPLAY", "WAYLAND_SOCKET"};
  if (options.headless) {
    argv.push_back("--backend=headless-backend.so");
    env.push_back("DISPLAY");
  } else {
    if (!xvfb_.start(why)) return false;
    // The pointer starts outside weston's window: weston follows it from when it enters.
    x11test::Xdotool(xvfb_.display(), {"mousemove", "790", "590"});
    argv.push_back("--backend=x11-backend.so");
    env.push_back("DISPLAY=" + xvfb_.display());
  }
  weston_ = process::Child(argv, {.env = env, .output = process::Stream::Null});
  // Ready once its socket is there and, on Xvfb, the background is drawn.
  for (int i = 0; i < 200; ++i) {
    // A weston that has already exited ends the wait early instead of using up all 200 rounds of
    // 50 ms, about ten seconds.
    if (weston_.wait(0)) break;
    if (Exists(*dir_ / socket_)) {
      if (options.headless) return true;
      std::vector<gdi::Pixel> p = grab();
      // For 640 by 480 the index is 153600, which is the first pixel of row 240. A socket alone
      // isn't enough here, as it can exist before the first frame is drawn.
      if (!p.empty() && p[p.size() / 2] == kBackground) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  why = "weston did not start: " + weston_.err();
  return false;
}

// Weston goes first because it is a client of the Xvfb server, and the directory last because
// weston's socket lies in it.
void Weston::stop() {
  weston_.kill();
  xvfb_.stop();
  dir_.reset();
}

std::vector<std::string> Weston::clientEnv() const {
  return {"XDG_RUNTIME_DIR=" + runtimeDir(), "WAYLAND_DISPLAY=" + socket_, "DISPLAY", "TAVRINEL_BACKEND"};
}

std::vector<gdi::Pixel> Weston::grab() const {
  // A headless weston has no Xvfb, so its picture is empty.
  if (!xvfb_.connection()) return {};
  int w = 0, h = 0;
  std::vector<gdi::Pixel> all = x11test::GrabScreen(xvfb_.connection(), w, h);
  // Weston's window is at the root's top-left corner.
  std::vector<gdi::Pixel> out;
  out.reserve(static_cast<size_t>(width()) * height());
  // Rows are w pixels apart in the root's picture but only width() of each are kept, so the root
  // must be at least that wide.
  for (int y = 0; y < height() && y < h; ++y)
    out.insert(out.end(), all.begin() + static_cast<long>(y) * w, all.begin() + static_cast<long>(y) * w + width());
  return out;
}

bool FindPatch(const std::vector<gdi::Pixel>& screen, int sw, int sh, const std::vector<gdi::Pixel>& patch, int w,
               int h, const std::vector<gdi::Rect>& hiddenInPatch, const std::vector<gdi::Rect>& hiddenOnScreen, int& x,
               int& y) {
  auto hidden = [&](int px, int py, int sx, int sy) {
    if (kPointerCorner.contains(sx, sy)) return true;
    for (const gdi::Rect& r : hiddenInPatch)
      if (r.contains(px, py)) return true;
    for (const gdi::Rect& r : hiddenOnScreen)
      if (r.contains(sx, sy)) return true;
    return false;
  };
  // Tries places row by row, so the topmost match wins, then the leftmost. A patch larger than the
  // screen matches nowhere, and x and y are then left as they were.
  for (int oy = 0; oy + h <= sh; ++oy)
    for (int ox = 0; ox + w <= sw; ++ox) {
      bool same = true;
      for (int py = 0; py < h && same; ++py) {
        const gdi::Pixel* a = screen.data() + static_cast<size_t>(oy + py) * sw + ox;
        const gdi::Pixel* b = patch.data() + static_cast<size_t>(py) * w;
        for (int px = 0; px < w; ++px)
          if (a[px] != b[px] && !hidden(px, py, ox + px, oy + py)) {
            same = false;
            break;
          }
      }
      if (same) {
        x = ox;
        y = oy;
        return true;
      }
    }
  return false;
}

// The right and bottom edges are exclusive, and r must lie within the picture since nothing is
// clipped.
std::vector<gdi::Pixel> Cut(const std::vector<gdi::Pixel>& picture, int pw, const gdi::Rect& r) {
  std::vector<gdi::Pixel> out;
  out.reserve(static_cast<size_t>(r.width()) * r.height());
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.push_back(picture[static_cast<size_t>(y) * pw + x]);
  return out;
}

// Grows the result by one-pixel rectangles: a pixel at 3,5 adds {3, 5, 4, 6}. An all-background
// picture gives a default Rect.
gdi::Rect Shown(const std::vector<gdi::Pixel>& screen, int sw, int sh) {
  gdi::Rect r;
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x)
      if (screen[static_cast<size_t>(y) * sw + x] != kBackground && !kPointerCorner.contains(x, y))
        r = r.unite({x, y, x + 1, y + 1});
  return r;
}

}  // namespace wltest
