// What the Wayland tests share: a weston of their own (its X11 backend on an Xvfb of
// their own, so that xdotool drives its pointer and keys and the Xvfb root holds its
// picture; or its headless backend), and finding our windows in that picture.
#ifndef TAVRINEL_TESTS_WAYLAND_SUPPORT_H
#define TAVRINEL_TESTS_WAYLAND_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/geometry.h"
#include "platform/gdi/surface.h"
#include "tests/support/private_dir.h"
#include "tests/support/process.h"
#include "tests/x11/x11_support.h"

namespace wltest {

// The desktop's colour behind every window (weston.ini's background-color).
constexpr gdi::Pixel kBackground = 0x808080;

// The compositors the tests run on, each nested in a window on an Xvfb of its own.
enum class Desktop {
  Weston,
  Mutter,  // mutter --nested: its window shows the output in logical pixels
  KWin,    // kwin_wayland --x11-display: its window shows the output's own pixels
};

struct WestonOptions {
  bool headless = false;  // no Xvfb, no input (weston only)
  int scale = 1;          // the output's scale (weston)
  Desktop desktop = Desktop::Weston;
  int scale120 = 120;     // the output's scale in 120ths (mutter, KWin; 180 is 1.5)
  // mutter only: a second output of this scale on the first one's right, both of
  // kTwinWidth by kTwinHeight pixels of their own (0: one output, of 600 by 480 pixels).
  int secondScale120 = 0;
};
// Room at scale 2 for the Units dialog as the window system lays it out at 96 dots per
// inch, and both outputs side by side at scales 1 and 2 inside the Xvfb's 800 by 600.
constexpr int kTwinWidth = 520, kTwinHeight = 420;

class Weston {
 public:
  Weston() = default;
  ~Weston();
  // Starts weston, with its output's picture 640 by 480 pixels (whatever its scale), on a socket and in
  // an XDG_RUNTIME_DIR of its own; false, with `why`, where weston or Xvfb is missing.
  // mutter and KWin (options.desktop) run under a session bus of their own, with an
  // output of 600 by 480 pixels (400 by 320 logical pixels at 1.5).
  bool start(std::string& why, const WestonOptions& options = {});
  void stop();  // kills the compositor, as a crash would, then its bus and its Xvfb
  // The environment for a client of this weston: nothing of X11 in it.
  std::vector<std::string> clientEnv() const;
  const std::string& xDisplay() const { return xvfb_.display(); }
  Display* xConnection() const { return xvfb_.connection(); }
  const std::string& socket() const { return socket_; }
  pid_t pid() const { return weston_.pid(); }
  std::string runtimeDir() const { return !runtimeDir_.empty() ? runtimeDir_ : dir_ ? dir_->path() : std::string(); }
  // The picture's size: the output's own pixels, but under mutter at a scale other
  // than 1, its logical ones.
  int width() const { return width_; }
  int height() const { return height_; }
  // Where the pointer waits while the picture is looked at: inside the compositor's
  // window, whose keyboard follows the pointer (kParkX, kParkY under weston).
  int parkX() const { return width_ - 1; }
  int parkY() const { return height_ - 1; }
  // The desktop's colour behind every window.
  gdi::Pixel background() const { return background_; }
  // The output's picture (the Xvfb root), 0x00RRGGBB.
  std::vector<gdi::Pixel> grab() const;

 private:
  bool startNested(std::string& why, const WestonOptions& options);

  int width_ = 640, height_ = 480;
  gdi::Pixel background_ = kBackground;
  x11test::Xvfb xvfb_;
  process::Child bus_;
  process::Child weston_;
  std::unique_ptr<support::PrivateDir> dir_;
  std::string runtimeDir_;  // inside dir_, for mutter and KWin
  std::string socket_;
};

// Where the pointer waits while the picture is looked at: weston draws the pointer into
// its picture, so it waits in the output's last pixel, and the few pixels of it there
// are left out of every comparison.
constexpr int kParkX = 639, kParkY = 479;
constexpr gdi::Rect kPointerCorner{kParkX - 16, kParkY - 16, kParkX + 1, kParkY + 1};

// Where `patch` (w by h pixels) is shown in `screen` (sw wide): its top-left corner, or
// false when it is nowhere. Pixels in `hiddenInPatch` (patch coordinates) and in
// `hiddenOnScreen` (covered by something else there) are not compared, nor are those
// of the pointer's corner.
bool FindPatch(const std::vector<gdi::Pixel>& screen, int sw, int sh, const std::vector<gdi::Pixel>& patch, int w,
               int h, const std::vector<gdi::Rect>& hiddenInPatch, const std::vector<gdi::Rect>& hiddenOnScreen, int& x,
               int& y);
// The rectangle of `r` in `picture` (pw wide) as pixels of its own.
std::vector<gdi::Pixel> Cut(const std::vector<gdi::Pixel>& picture, int pw, const gdi::Rect& r);
// The smallest rectangle holding every pixel that is not the background (the pointer
// in its corner left out).
gdi::Rect Shown(const std::vector<gdi::Pixel>& screen, int sw, int sh, gdi::Pixel background = kBackground);

}  // namespace wltest

#endif
