#include "tests/wayland/wayland_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <thread>

#include <X11/Xlib.h>
#include <wayland-client.h>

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

// Whether a compositor answers on the socket at `path`: a client connects and its
// first round trip comes back.
bool Answers(const std::string& path) {
  wl_display* display = wl_display_connect(path.c_str());
  if (!display) return false;
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_display_disconnect(display);
  return answered;
}

}  // namespace

Weston::~Weston() { stop(); }

bool Weston::start(std::string& why, const WestonOptions& options) {
  if (options.desktop != Desktop::Weston) return startNested(why, options);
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
  weston_ = process::Child(argv, {.env = env, .output = process::Stream::Null, .error = process::Stream::Null});
  // Ready once its socket is there and, on Xvfb, the background is drawn.
  for (int i = 0; i < 200; ++i) {
    if (weston_.wait(0)) break;
    if (Exists(*dir_ / socket_)) {
      if (options.headless) return true;
      std::vector<gdi::Pixel> p = grab();
      if (!p.empty() && p[p.size() / 2] == kBackground) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  why = "weston did not start: " + weston_.err();
  return false;
}

bool Weston::startNested(std::string& why, const WestonOptions& options) {
  const bool kwin = options.desktop == Desktop::KWin;
  const char* program = kwin ? "kwin_wayland" : "mutter";
  if (!x11test::HaveProgram(program) || !x11test::HaveProgram("dbus-daemon")) {
    why = std::string(program) + " or dbus-daemon is not installed";
    return false;
  }
  // Short names: the copies' meeting place is named after the socket's whole path, and
  // its sockets' paths must fit a socket address.
  dir_ = std::make_unique<support::PrivateDir>(kwin ? "kw" : "mu");
  if (dir_->path().empty()) {
    why = "no directory for the compositor";
    return false;
  }
  const std::string runtime = *dir_ / "r", config = *dir_ / "c";
  mkdir(runtime.c_str(), 0700);
  mkdir(config.c_str(), 0700);
  socket_ = "w";
  width_ = 600;
  height_ = 480;
  const int logicalW = width_ * 120 / options.scale120, logicalH = height_ * 120 / options.scale120;
  if (!xvfb_.start(why)) return false;
  x11test::Xdotool(xvfb_.display(), {"mousemove", "790", "590"});
  // A session bus of its own, ended after the compositor.
  bus_ = process::Child({"dbus-daemon", "--session", "--nofork", "--print-address"}, {.error = process::Stream::Null});
  std::string address;
  if (!bus_.readLine(address, 5000)) {
    why = "dbus-daemon did not start";
    return false;
  }
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + config,
                                  "DBUS_SESSION_BUS_ADDRESS=" + address, "DISPLAY=" + xvfb_.display(),
                                  "WAYLAND_DISPLAY", "WAYLAND_SOCKET"};
  std::vector<std::string> argv;
  if (kwin) {
    // Debian's kwin_wayland carries a file capability that a sandbox may refuse: a copy
    // without it, under the same name.
    std::string copy = *dir_ / "kwin_wayland";
    if (process::Run("cp", {"/usr/bin/kwin_wayland", copy}, "").exitCode != 0) {
      why = "kwin_wayland could not be copied";
      return false;
    }
    char scale[16];
    std::snprintf(scale, sizeof scale, "%g", options.scale120 / 120.0);
    argv = {copy, "--x11-display", xvfb_.display(), "--socket", socket_, "--width", std::to_string(logicalW),
            "--height", std::to_string(logicalH), "--scale", scale, "--no-lockscreen", "--no-global-shortcuts"};
    env.push_back("KWIN_COMPOSE=Q");  // its picture drawn by QPainter, with no GL of Xvfb's
    background_ = 0x000000;
  } else {
    // scale-monitor-framebuffer through a settings file of its own: the output is drawn
    // at its scale and announced with the next whole scale, as on a GNOME desktop.
    std::string settings = config + "/glib-2.0/settings";
    process::Run("mkdir", {"-p", settings}, "");
    // No animations: a window is where it stays the moment it is shown. Alt+space is
    // mutter's own window menu on GNOME; here it is left to the program, whose system
    // menu the scenarios open with it.
    std::ofstream(settings + "/keyfile") << "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n"
                                            "[org/gnome/desktop/interface]\nenable-animations=false\n"
                                            "[org/gnome/desktop/wm/keybindings]\nactivate-window-menu=@as []\n";
    char scale[16];
    std::snprintf(scale, sizeof scale, "%g", options.scale120 / 120.0);
    argv = {"mutter", "--nested", "--wayland", "--wayland-display=" + socket_, "--no-x11"};
    env.push_back("GSETTINGS_BACKEND=keyfile");
    background_ = 0x000000;
    if (options.secondScale120) {
      // Side by side, each of kTwinWidth by kTwinHeight pixels of its own (mutter gives
      // every dummy output the same modes); its window shows them all, in logical pixels.
      char second[16];
      std::snprintf(second, sizeof second, "%g", options.secondScale120 / 120.0);
      env.push_back("MUTTER_DEBUG_NUM_DUMMY_MONITORS=2");
      env.push_back("MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(kTwinWidth) + "x" + std::to_string(kTwinHeight));
      env.push_back(std::string("MUTTER_DEBUG_DUMMY_MONITOR_SCALES=") + scale + "," + second);
      width_ = kTwinWidth * 120 / options.scale120 + kTwinWidth * 120 / options.secondScale120;
      height_ = kTwinHeight * 120 / std::min(options.scale120, options.secondScale120);
    } else {
      env.push_back("MUTTER_DEBUG_NUM_DUMMY_MONITORS=1");
      env.push_back("MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(width_) + "x" + std::to_string(height_));
      env.push_back(std::string("MUTTER_DEBUG_DUMMY_MONITOR_SCALES=") + scale);
      // Its window shows logical pixels.
      width_ = logicalW;
      height_ = logicalH;
    }
  }
  weston_ = process::Child(argv, {.env = env, .output = process::Stream::Null, .error = process::Stream::Null});
  for (int i = 0; i < 300; ++i) {
    if (weston_.wait(0)) break;
    if (Exists(runtime + "/" + socket_)) {
      // mutter's nested window shows what its stage held before the first picture, no
      // colour to wait for: it is ready once it answers. KWin's picture is compared with
      // the headless screen's, so its background must be there.
      std::vector<gdi::Pixel> p = kwin ? grab() : std::vector<gdi::Pixel>{};
      if (kwin ? !p.empty() && p[p.size() / 2] == background_ : Answers(runtime + "/" + socket_)) {
        runtimeDir_ = runtime;
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  why = std::string(program) + " did not start";
  return false;
}

void Weston::stop() {
  // The compositor before its X server: a KWin that loses its X server spins.
  weston_.kill();
  bus_.kill();
  xvfb_.stop();
  dir_.reset();
  runtimeDir_.clear();
}

std::vector<std::string> Weston::clientEnv() const {
  return {"XDG_RUNTIME_DIR=" + runtimeDir(), "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY=" + socket_, "DISPLAY", "TAVRINEL_BACKEND"};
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

gdi::Rect Shown(const std::vector<gdi::Pixel>& screen, int sw, int sh, gdi::Pixel background) {
  gdi::Rect r;
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x)
      if (screen[static_cast<size_t>(y) * sw + x] != background && !kPointerCorner.contains(x, y))
        r = r.unite({x, y, x + 1, y + 1});
  return r;
}

}  // namespace wltest
