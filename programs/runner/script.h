// The headless runner's script: one command a line, read and carried out one at a time
// whenever the window system waits for input.
#ifndef TAVRINEL_RUNNER_SCRIPT_H
#define TAVRINEL_RUNNER_SCRIPT_H

#include <deque>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/headless/headless_screen.h"

namespace runner {

// A key as the runner presses it.
struct KeyStroke {
  WORD vk = 0;
  char ch = 0;  // the character it makes, 0 if none
  bool shift = false, alt = false;
};

// The events of one key press as a user makes it: with Shift or Alt, that modifier
// goes down first and up last.
std::vector<screen::InputEvent> KeyStrokeEvents(const KeyStroke& key);

// Splits a line into words; a word in double quotes may hold blanks. False when a
// quote is not closed.
bool SplitWords(const std::string& line, std::vector<std::string>& words);

// X,Y,W,H,WMM,HMM: a monitor's place and size in pixels, then its size in millimetres.
bool ParseMonitor(const std::string& text, screen::Monitor& m);

// What a click of a command is meant for: a part of one of our windows, on the screen.
struct ClickTarget {
  HWND window = 0;  // the top-level window that shows it
  gdi::Rect rect;
};

class ScriptRunner : public screen::InputSource {
 public:
  ScriptRunner(std::istream& script, screen::HeadlessScreen& screen, std::ostream& out, std::ostream& err);

  screen::InputEvent next() override;

  // True when some line was refused or the script could not be read; the runner then
  // exits with status 2.
  bool hadErrors() const { return errors_ > 0; }

  // Called once the program has ended: a command left in the script is refused, since
  // it can no longer be carried out. Reads the rest of the script.
  void programEnded();

  // The longest line a script may hold; a longer one is refused without being kept,
  // and ends the script.
  static constexpr size_t kMaxLine = 64 * 1024;

 private:
  // A step yields the next event; it may look at the window system when it runs, so
  // that a click on a menu item finds the pop-up that the previous click opened.
  using Step = std::function<bool(screen::InputEvent&)>;

  using Words = std::vector<std::string>;  // a command's name, then its words

  enum class Read { Line, TooLong, Failed, End };
  Read readLine(std::string& line);
  // The next line; false at the end, and (refused) on a line too long or a read error.
  bool nextLine(std::string& line);
  bool runLine(const std::string& line);  // false: the line was refused
  // Queues what the line's command does; false when it cannot be carried out as written.
  bool command(const Words& w);

  // The commands. Each is called with as many words as kCommands allows it.
  struct Command {
    const char* name;
    size_t minWords, maxWords;  // after the name
    bool (ScriptRunner::*run)(const Words& w);
  };
  static const Command kCommands[];
  bool sizeCommand(const Words& w);
  bool menuCommand(const Words& w);
  bool sysmenuCommand(const Words& w);
  bool clickCommand(const Words& w);
  bool keyCommand(const Words& w);
  bool mouseCommand(const Words& w);
  bool dragCommand(const Words& w);
  bool postCommand(const Words& w);
  bool printCommand(const Words& w);
  bool dumpCommand(const Words& w);
  bool shotCommand(const Words& w);
  bool monitorsCommand(const Words& w);
  void refuse(const std::string& why);

  // A step that does its work when it runs and then only wakes the window system.
  void queueAction(std::function<void()> action);
  void queueClick(std::function<bool(int&, int&)> where);
  // A click on what `find` finds when the click is made; `what` names it in the error
  // when there is none, or none of it that the pointer could reach.
  void queueClickOn(const std::string& what, std::function<std::optional<ClickTarget>()> find);
  // A click on the item with this text in the pop-up menu that is open by then.
  void queueMenuItemClick(const std::string& text);
  void queueKey(const std::string& name);
  void queueMouse(screen::InputEvent::Kind kind, int x, int y);
  void queueCloseProgram();

  void dump();
  screen::InputEvent stamp(screen::InputEvent e);
  // A mouse event at screen (x, y) at the runner's clock, of the left button.
  screen::InputEvent mouseAt(screen::InputEvent::Kind kind, int x, int y);

  std::istream& script_;
  screen::HeadlessScreen& screen_;
  std::ostream& out_;
  std::ostream& err_;
  std::vector<char> buffer_;  // for readLine
  std::deque<Step> steps_;
  int lineNumber_ = 0;
  int errors_ = 0;
  bool ended_ = false;
  int closeAttempts_ = 0;
  std::string missed_;  // why the last click found nothing to click, for its error
  DWORD clock_ = 1000;
};

}  // namespace runner

#endif
