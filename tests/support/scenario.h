// A scenario for the headless runner, played first on the headless screen in this
// process and then again, event for event, on the program under a real display
// server (Xvfb, or weston).
//
// Playing it headless records every input that the runner makes (clicks where the
// menus and controls really are, keys, sizes of the main window) and, at each `print`
// of the script, the picture of the screen and where our windows are. The real side
// makes the same input with xdotool and must then show the same pixels.
#ifndef TAVRINEL_TESTS_SCENARIO_H
#define TAVRINEL_TESTS_SCENARIO_H

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/geometry.h"
#include "platform/gdi/surface.h"
#include "platform/winsys.h"

namespace scenario {

struct Checkpoint {
  std::string printed;              // the line that `print` wrote
  std::vector<gdi::Pixel> picture;  // the whole screen
  std::vector<gdi::Rect> windows;   // our shown windows' on-screen parts
  bool menuOpen = false, dialogOpen = false;
};

struct Action {
  enum class Type { Move, Down, Up, KeyDown, KeyUp, Resize, Check };
  Type type = Type::Move;
  int x = 0, y = 0;       // Move: screen position
  WORD vk = 0;            // keys
  gdi::Rect rect;         // Resize: the main window's new rectangle
  size_t checkpoint = 0;  // Check: index into Recording::checkpoints
  // Input: whether the headless picture, once the program had handled it, differed
  // from the one before it (a menu opened, a dialog closed, an item lit). The real
  // side waits for its own picture to change before the next input goes to it.
  bool changesPicture = false;
};

struct Recording {
  std::vector<Action> actions;
  std::vector<Checkpoint> checkpoints;
  int exitCode = -1;
  bool errors = false;  // the runner could not do some line (what it needs is missing)
  std::string err;
};

// Runs the program's own WinMain on a headless screen of this size with `script`.
// Once per process: the window system keeps its state.
Recording RecordHeadless(const std::string& script, int width, int height, int widthMm, int heightMm,
                         int dpi = 96);

// The xdotool name of a virtual key the runner makes.
std::string KeyName(WORD vk);

// Appends to `args` the xdotool input for the key or pointer action at acts[i] and
// those that belong with it: keys until none is held, or pointer events up to a
// release (one click or drag), each position first taken by `place`, where given, to
// where the real screen shows it. Moves `i` past them. A key without a name fails the
// test.
void AppendXdotoolInput(const std::vector<Action>& acts, size_t& i, std::vector<std::string>& args,
                        const std::function<void(int& x, int& y)>& place = {});

// The pixel in the middle of the main window (the checkpoint's first window), on a
// screen `screenWidth` pixels wide.
gdi::Pixel MiddleOfMainWindow(const Checkpoint& c, int screenWidth);

}  // namespace scenario

#endif
