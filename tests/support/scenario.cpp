/*
 * Plays a script through the runner on a headless screen while writing down the input and the
 * checkpoints, then helps replay that record as xdotool arguments. The recorder sits between
 * runner and window system: each request for input first settles what the previous step did, then
 * fetches the next event and logs it if it is a mouse or key event. Resizes and printed
 * checkpoints are therefore found afterwards, by comparing with the state kept from the last
 * request. Checkpoints live in a list of their own, and actions refer to them by index.
 */
#include "tests/support/scenario.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <sstream>

#include "platform/kernel/task.h"
#include "programs/runner/script.h"
#include "platform/screen/headless/headless_screen.h"
#include "platform/examine.h"

namespace scenario {

namespace {

using Kind = screen::InputEvent::Kind;

// Passes the runner's input on to the window system and writes down what it was.
class Recorder : public screen::InputSource {
 public:
  Recorder(std::istream& script, screen::HeadlessScreen& screen, Recording& rec)
      : runner_(script, screen, out_, err_), screen_(screen), rec_(rec) {}

  screen::InputEvent next() override {
    // Both calls judge the previous step, so they must run before the runner makes the next event.
    noteWhatHappened();
    notePictureChange();
    screen::InputEvent e = runner_.next();
    Action a;
    switch (e.kind) {
      case Kind::MouseMove:
        a.type = Action::Type::Move;
        break;
      case Kind::ButtonDown:
        a.type = Action::Type::Down;
        break;
      case Kind::ButtonUp:
        a.type = Action::Type::Up;
        break;
      case Kind::KeyDown:
        a.type = Action::Type::KeyDown;
        break;
      case Kind::KeyUp:
        a.type = Action::Type::KeyUp;
        break;
      default:
        // Other events are passed on unrecorded, but a wake is remembered, because a size change
        // seen after it is logged as a resize.
        lastWasWake_ = e.kind == Kind::Wake;
        return e;
    }
    lastWasWake_ = false;
    a.x = e.x;
    a.y = e.y;
    a.vk = e.vk;
    // Taken before the append, this is the new action's own index. An index stays valid when the
    // vector grows, where a pointer would not.
    lastInput_ = rec_.actions.size();
    rec_.actions.push_back(a);
    return e;
  }

  bool hadErrors() const { return runner_.hadErrors(); }
  std::string errors() const { return err_.str(); }

 private:
  // Whether the last input changed the picture: the window system asks for the next
  // one once everything it caused has been drawn.
  void notePictureChange() {
    std::vector<gdi::Pixel> now = screen_.picture();
    // SIZE_MAX means no input is waiting to be judged, so the empty lastPicture_ of the first call
    // is not compared.
    if (lastInput_ != SIZE_MAX) rec_.actions[lastInput_].changesPicture = now != lastPicture_;
    lastInput_ = SIZE_MAX;
    // Refreshed on each request, even with no input pending, so a change made by another kind of
    // step is not credited to the next input.
    lastPicture_ = std::move(now);
  }

  // What the last step did, seen when the window system next waits: a size the runner
  // gave the main window, or a print, where the screen is as it should be.
  void noteWhatHappened() {
    if (std::optional<examine::WindowInfo> main = examine::Describe(examine::MainWindow())) {
      // After mouse or key input the new rectangle follows from events already logged; a Resize
      // here would apply it twice. The first rectangle seen only serves as the starting point.
      if (haveRect_ && main->rect != lastRect_ && lastWasWake_) {
        Action a;
        a.type = Action::Type::Resize;
        a.rect = main->rect;
        rec_.actions.push_back(a);
      }
      lastRect_ = main->rect;
      haveRect_ = true;
    }
    std::string printed = out_.str();
    if (printed.size() == printedSize_) return;
    Checkpoint c;
    // out_ keeps growing, so only the new tail counts: after "start\n" (6 characters),
    // "start\ndone\n" yields "done". Several prints between two requests share one checkpoint.
    c.printed = printed.substr(printedSize_);
    while (!c.printed.empty() && c.printed.back() == '\n') c.printed.pop_back();
    printedSize_ = printed.size();
    c.picture = screen_.picture();
    gdi::Rect all = screen_.screenRect();
    for (HWND h : examine::TopLevelWindows()) {
      std::optional<examine::WindowInfo> w = examine::Describe(h);
      if (!w || !w->visible) continue;
      // Clipped to the screen; a window wholly outside is left out of the list but still sets the
      // flags below.
      gdi::Rect r = w->rect.intersect(all);
      if (!r.empty()) c.windows.push_back(r);
      if (w->popupMenu) c.menuOpen = true;
      else if (h != examine::MainWindow()) c.dialogOpen = true;
    }
    Action a;
    a.type = Action::Type::Check;
    a.checkpoint = rec_.checkpoints.size();
    rec_.checkpoints.push_back(std::move(c));
    rec_.actions.push_back(a);
  }

  // The streams stand before runner_ because members are built in this order and the runner is
  // handed both.
  std::ostringstream out_, err_;
  runner::ScriptRunner runner_;
  screen::HeadlessScreen& screen_;
  Recording& rec_;
  gdi::Rect lastRect_;
  bool haveRect_ = false;
  bool lastWasWake_ = false;
  size_t printedSize_ = 0;
  size_t lastInput_ = SIZE_MAX;          // the input action not yet judged by notePictureChange
  std::vector<gdi::Pixel> lastPicture_;  // the picture when the window system last asked for input
};

}  // namespace

Recording RecordHeadless(const std::string& script, int width, int height, int widthMm, int heightMm, int dpi) {
  Recording rec;
  std::istringstream in(script);
  screen::HeadlessScreen headless(width, height, widthMm, heightMm, dpi);
  Recorder recorder(in, headless, rec);
  headless.setInputSource(&recorder);
  // The backend must be in place before the task runs and is unset afterwards, since the screen is
  // a local that ends with this function.
  screen::SetBackend(&headless);
  kernel::TaskStart start;
  start.instance = 1;
  rec.exitCode = kernel::RunTask(start);
  screen::SetBackend(nullptr);
  rec.errors = recorder.hadErrors();
  rec.err = recorder.errors();
  return rec;
}

std::string KeyName(WORD vk) {
  switch (vk) {
    case VK_RETURN:
      return "Return";
    case VK_ESCAPE:
      return "Escape";
    case VK_TAB:
      return "Tab";
    case VK_SPACE:
      return "space";
    case VK_UP:
      return "Up";
    case VK_DOWN:
      return "Down";
    case VK_LEFT:
      return "Left";
    case VK_RIGHT:
      return "Right";
    case VK_F4:
      return "F4";
    case VK_F10:
      return "F10";
    case VK_MENU:
      return "Alt_L";
    case VK_SHIFT:
      return "Shift_L";
    default:
      // Letter keys have the codes of the capitals, while xdotool gets the small letter: 'A'
      // becomes "a". Keys without a case here give an empty name, which AppendXdotoolInput reports
      // as a failure.
      if (vk >= 'A' && vk <= 'Z') return std::string(1, static_cast<char>(std::tolower(vk)));
      return "";
  }
}

void AppendXdotoolInput(const std::vector<Action>& acts, size_t& i, std::vector<std::string>& args,
                        const std::function<void(int& x, int& y)>& place) {
  // Reads acts[i] at once, so i must be in range.
  if (acts[i].type == Action::Type::KeyDown || acts[i].type == Action::Type::KeyUp) {
    // Counts the keys down: Alt down, F down, F up, Alt up runs 1, 2, 1, 0, so all four go into
    // one call.
    int held = 0;
    do {
      const Action& k = acts[i++];
      std::string name = KeyName(k.vk);
      // A failed assertion returns from this function only, with i already past the key.
      ASSERT_FALSE(name.empty()) << "no key name for " << k.vk;
      args.push_back(k.type == Action::Type::KeyDown ? "keydown" : "keyup");
      args.push_back(name);
      held += k.type == Action::Type::KeyDown ? 1 : -1;
    } while (held > 0 && i < acts.size() &&
             (acts[i].type == Action::Type::KeyDown || acts[i].type == Action::Type::KeyUp));
    return;
  }
  for (; i < acts.size(); ++i) {
    const Action& m = acts[i];
    if (m.type == Action::Type::Move) {
      // Copies, so that place can move the position without altering the recording.
      int x = m.x, y = m.y;
      if (place) place(x, y);
      args.insert(args.end(), {"mousemove", std::to_string(x), std::to_string(y)});
    } else if (m.type == Action::Type::Down) {
      args.insert(args.end(), {"mousedown", "1"});
    } else if (m.type == Action::Type::Up) {
      args.insert(args.end(), {"mouseup", "1"});
      // Steps past the release, so the next call starts with a new action.
      ++i;
      break;
    } else {
      // Other actions stop the run without being consumed. A call that starts at a Resize or Check
      // adds nothing and leaves i where it was, so the caller has to handle those.
      break;
    }
  }
}

gdi::Pixel MiddleOfMainWindow(const Checkpoint& c, int screenWidth) {
  // The checkpoint must hold at least one window, as front() on an empty list is undefined.
  const gdi::Rect& main = c.windows.front();
  // Row times width plus column: a window from (200, 100) to (600, 300) on a screen 1024 wide
  // gives 200 * 1024 + 400 = 205200.
  return c.picture[static_cast<size_t>((main.top + main.bottom) / 2) * screenWidth + (main.left + main.right) / 2];
}

}  // namespace scenario
