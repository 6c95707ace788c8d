// The headless runner's script: reading lines, the commands, and the steps they queue.
#include "programs/runner/script.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>

#include <strings.h>

#include "platform/examine.h"

namespace runner {

// Texts in a script name items and controls in any case, as the window system matches
// names; the runner sees the windows through the examine door alone, so it compares
// them itself.
static bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

using Kind = screen::InputEvent::Kind;

namespace {

constexpr DWORD kCommandGap = 100;  // milliseconds between two commands
constexpr DWORD kPressGap = 20;     // between the press and the release of a click

// A number as a script writes it: decimal digits, a minus sign where the range allows
// one, no leading zeros (so that "010" is not taken for ten, nor for eight).
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
  size_t digits = s.size() > 0 && s[0] == '-' ? 1 : 0;
  if (s.size() == digits || s.size() - digits > 10 || (s[digits] == '0' && s.size() > digits + 1)) return false;
  for (size_t i = digits; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  long long v = std::strtoll(s.c_str(), nullptr, 10);
  if ((digits && v == 0) || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// At most kExcerpt characters of what a script wrote, fit to be shown on a terminal:
// anything but printable ASCII is written as an escape.
constexpr size_t kExcerpt = 40;
std::string Excerpt(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size() && i < kExcerpt; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  if (text.size() > kExcerpt) out += "...";
  return "\"" + out + "\"";
}

// Messages whose parameters the window system reads as addresses in the task's memory
// (a CREATESTRUCT, a text, a buffer, a MINMAXINFO, a RECT). A script has no memory to
// give them, so `post` refuses them.
bool TakesAnAddress(WORD message) {
  switch (message) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETMINMAXINFO:
    case WM_NCCALCSIZE:
      return true;
    default:
      return false;
  }
}

bool CenterOf(const gdi::Rect& r, int& x, int& y) {
  if (r.empty()) return false;
  x = (r.left + r.right) / 2;
  y = (r.top + r.bottom) / 2;
  return true;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The visible top-level window at a point of the screen, the topmost there; 0 for none.
HWND TopWindowAt(int x, int y) {
  std::vector<HWND> tops = examine::TopLevelWindows();  // bottom to top
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (std::optional<examine::WindowInfo> w = examine::Describe(*it); w && w->visible && w->screenRect.contains(x, y))
      return *it;
  return 0;
}

// The menu-bar item with this text, where the pointer finds it.
std::optional<ClickTarget> MenuBarItem(HWND hwnd, const std::string& text) {
  std::optional<examine::WindowInfo> w = examine::Describe(hwnd);
  if (!w) return std::nullopt;
  std::vector<examine::MenuItemInfo> items = examine::MenuItems(w->menu);
  std::vector<gdi::Rect> rects = examine::MenuBarItemRects(hwnd);
  for (size_t i = 0; i < items.size() && i < rects.size(); ++i)
    if (SameTextIgnoringCase(items[i].text, text)) return ClickTarget{hwnd, rects[i]};
  return std::nullopt;
}

// The system-menu box, as much of it as the caption holds.
std::optional<ClickTarget> SystemMenuBox(HWND hwnd) {
  gdi::Rect box = examine::SystemMenuBoxRect(hwnd);
  if (box.empty()) return std::nullopt;
  return ClickTarget{hwnd, box.intersect(examine::CaptionRect(hwnd))};
}

// The active dialog's control with this text, as much of it as the dialog holds.
std::optional<ClickTarget> DialogControl(const std::string& text) {
  std::optional<examine::WindowInfo> d = examine::Describe(examine::ActiveWindow());
  if (!d) return std::nullopt;
  for (HWND c : d->children) {
    std::optional<examine::WindowInfo> k = examine::Describe(c);
    if (k && k->visible && SameTextIgnoringCase(k->title, text))
      return ClickTarget{d->hwnd, k->screenRect.intersect(d->clientOnScreen)};
  }
  return std::nullopt;
}

// The item with this text of the pop-up menu that is open.
std::optional<ClickTarget> OpenMenuItem(const std::string& text) {
  std::optional<gdi::Rect> r = examine::OpenMenuItemRect(text);
  if (!r) return std::nullopt;
  for (HWND h : examine::TopLevelWindows())
    if (std::optional<examine::WindowInfo> w = examine::Describe(h);
        w && w->popupMenu && w->visible && !w->screenRect.intersect(*r).empty())
      return ClickTarget{h, *r};
  return std::nullopt;
}

void DumpMenu(std::ostream& out, HMENU menu, const std::string& indent, const char* kind) {
  for (const examine::MenuItemInfo& i : examine::MenuItems(menu)) {
    out << indent << kind;
    if (i.flags & MF_SEPARATOR) {
      out << " separator\n";
      continue;
    }
    if (i.popup) out << " popup " << Quoted(i.text);
    else out << " " << i.id << " " << Quoted(i.text);
    if (i.flags & MF_CHECKED) out << " checked";
    if (i.flags & MF_GRAYED) out << " grayed";
    out << "\n";
    if (i.popup) DumpMenu(out, i.popup, indent + "  ", "item");
  }
}

}  // namespace

bool ParseMonitor(const std::string& text, screen::Monitor& m) {
  int x = 0, y = 0, w = 0, h = 0, wmm = 0, hmm = 0;
  char extra = 0;
  if (std::sscanf(text.c_str(), "%d,%d,%d,%d,%d,%d%c", &x, &y, &w, &h, &wmm, &hmm, &extra) != 6) return false;
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || wmm < 0 || hmm < 0 || x > 32767 - w || y > 32767 - h || wmm > 32767 ||
      hmm > 32767)
    return false;
  m = screen::Monitor{{x, y, x + w, y + h}, wmm, hmm};
  return true;
}

bool SplitWords(const std::string& line, std::vector<std::string>& words) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    // A word that begins with # begins a comment, which runs to the end of the line.
    if (line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return false;
      word = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < line.size() && !IsBlank(line[i])) word += line[i++];
    }
    words.push_back(word);
  }
  return true;
}

ScriptRunner::ScriptRunner(std::istream& script, screen::HeadlessScreen& screen, std::ostream& out, std::ostream& err)
    : script_(script), screen_(screen), out_(out), err_(err) {}

screen::InputEvent ScriptRunner::stamp(screen::InputEvent e) {
  e.time = clock_;
  return e;
}

void ScriptRunner::refuse(const std::string& why) {
  ++errors_;
  err_ << "tavrinel-headless: line " << lineNumber_ << ": " << why << "\n";
  err_.flush();
}

void ScriptRunner::queueAction(std::function<void()> action) {
  steps_.push_back([this, action](screen::InputEvent& e) {
    action();
    e = stamp({});
    e.kind = Kind::Wake;
    return true;
  });
}

screen::InputEvent ScriptRunner::mouseAt(Kind kind, int x, int y) {
  screen::InputEvent e = stamp({});
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = 1;
  return e;
}

void ScriptRunner::queueMouse(Kind kind, int x, int y) {
  steps_.push_back([this, kind, x, y](screen::InputEvent& e) {
    e = mouseAt(kind, x, y);
    if (kind == Kind::ButtonUp) clock_ += kPressGap;
    return true;
  });
}

void ScriptRunner::queueClick(std::function<bool(int&, int&)> where) {
  // The place is found when the click is made, after everything before it has run.
  auto pos = std::make_shared<std::pair<int, int>>(0, 0);
  steps_.push_back([this, where, pos](screen::InputEvent& e) {
    if (!where(pos->first, pos->second)) return false;
    e = mouseAt(Kind::MouseMove, pos->first, pos->second);
    return true;
  });
  steps_.push_back([this, pos](screen::InputEvent& e) {
    e = mouseAt(Kind::ButtonDown, pos->first, pos->second);
    return true;
  });
  steps_.push_back([this, pos](screen::InputEvent& e) {
    clock_ += kPressGap;
    e = mouseAt(Kind::ButtonUp, pos->first, pos->second);
    return true;
  });
}

void ScriptRunner::queueClickOn(const std::string& what, std::function<std::optional<ClickTarget>()> find) {
  // In the middle of the part of it that its window holds; a click that would land
  // beside the window, or on another window over it, would hit nothing it names.
  queueClick([this, what, find](int& x, int& y) {
    std::optional<ClickTarget> t = find();
    if (!t) {
      missed_ = "no " + what;
      return false;
    }
    std::optional<examine::WindowInfo> w = examine::Describe(t->window);
    if (!w || !w->visible || !CenterOf(t->rect.intersect(w->screenRect), x, y)) {
      missed_ = what + " has no room in its window";
      return false;
    }
    if (TopWindowAt(x, y) != t->window) {
      missed_ = what + " is under another window";
      return false;
    }
    return true;
  });
}

void ScriptRunner::queueMenuItemClick(const std::string& text) {
  queueClickOn(Quoted(text) + " in an open menu", [text] { return OpenMenuItem(text); });
}

std::vector<screen::InputEvent> KeyStrokeEvents(const KeyStroke& key) {
  std::vector<screen::InputEvent> events;
  auto add = [&](Kind kind, WORD vk, char ch, bool shift, bool alt) {
    screen::InputEvent e;
    e.kind = kind;
    e.vk = vk;
    e.ch = kind == Kind::KeyDown ? ch : 0;
    e.shift = shift;
    e.alt = alt;
    events.push_back(e);
  };
  WORD modifier = key.shift ? VK_SHIFT : VK_MENU;
  bool combined = (key.shift || key.alt) && key.vk != VK_SHIFT && key.vk != VK_MENU;
  if (combined) add(Kind::KeyDown, modifier, 0, key.shift, key.alt);
  add(Kind::KeyDown, key.vk, key.ch, key.shift, key.alt);
  add(Kind::KeyUp, key.vk, key.ch, key.shift, key.alt);
  if (combined) add(Kind::KeyUp, modifier, 0, false, false);
  return events;
}

namespace {

// The keys a script may press, each with the stroke it makes; a single letter is
// pressed as itself.
struct NamedKey {
  const char* name;
  KeyStroke stroke;
};

const NamedKey kNamedKeys[] = {
    {"Enter", {VK_RETURN, '\r', false, false}},
    {"Escape", {VK_ESCAPE, 0x1B, false, false}},
    {"Tab", {VK_TAB, '\t', false, false}},
    {"Shift+Tab", {VK_TAB, '\t', true, false}},
    {"Space", {VK_SPACE, ' ', false, false}},
    {"Up", {VK_UP, 0, false, false}},
    {"Down", {VK_DOWN, 0, false, false}},
    {"Left", {VK_LEFT, 0, false, false}},
    {"Right", {VK_RIGHT, 0, false, false}},
    {"F10", {VK_F10, 0, false, false}},
    {"Alt", {VK_MENU, 0, false, true}},
    {"Alt+Space", {VK_SPACE, ' ', false, true}},
    {"Alt+F4", {VK_F4, 0, false, true}},
};

bool LookUpKey(const std::string& name, KeyStroke& key) {
  for (const NamedKey& k : kNamedKeys)
    if (name == k.name) {
      key = k.stroke;
      return true;
    }
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
    key = KeyStroke{static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0]))), name[0], false, false};
    return true;
  }
  return false;
}

}  // namespace

void ScriptRunner::queueKey(const std::string& name) {
  KeyStroke k;
  LookUpKey(name, k);
  for (const screen::InputEvent& event : KeyStrokeEvents(k)) {
    steps_.push_back([this, event](screen::InputEvent& e) {
      e = event;
      e.time = clock_;
      return true;
    });
  }
}

static bool IsKnownKey(const std::string& name) {
  KeyStroke k;
  return LookUpKey(name, k);
}

void ScriptRunner::queueCloseProgram() {
  // As a user would: an open dialog is dismissed first, then the system menu's Close.
  queueAction([this] {
    HWND main = examine::MainWindow();
    if (!main) return;
    HWND active = examine::ActiveWindow();
    if (examine::MenuIsOpen()) {
      queueKey("Escape");
      queueAction([this] { queueCloseProgram(); });
    } else if (active && active != main && closeAttempts_ < 8) {
      ++closeAttempts_;
      queueKey("Escape");
      queueCloseProgram();
    } else {
      // Alt+Space opens the system menu however small the window has become.
      queueKey("Alt+Space");
      queueMenuItemClick("Close");
    }
  });
}

void ScriptRunner::dump() {
  HWND focus = GetFocus();
  HWND active = examine::ActiveWindow();
  for (HWND h : examine::AllWindows()) {
    std::optional<examine::WindowInfo> w = examine::Describe(h);
    if (!w || !w->topLevel || w->popupMenu) continue;
    out_ << "window " << h << " " << Quoted(w->title) << " class " << Quoted(w->className) << " at " << w->rect.left
         << "," << w->rect.top << " size " << w->rect.width() << "x" << w->rect.height() << " client "
         << w->clientOnScreen.width() << "x" << w->clientOnScreen.height();
    if (w->visible) out_ << " visible";
    if (!w->enabled) out_ << " disabled";
    if (h == active) out_ << " active";
    if (h == focus) out_ << " focus";
    out_ << "\n";
    DumpMenu(out_, w->menu, "  ", "menu");
    DumpMenu(out_, w->systemMenu, "  ", "sysmenu");
    for (HWND c : w->children) {
      std::optional<examine::WindowInfo> k = examine::Describe(c);
      if (!k) continue;
      gdi::Rect r = k->rect;
      out_ << "  control " << static_cast<SHORT>(k->id) << " " << k->className << " " << Quoted(k->title) << " at "
           << r.left << "," << r.top << " size " << r.width() << "x" << r.height();
      if (k->className == "button" && SendMessage(c, BM_GETCHECK, 0, 0)) out_ << " checked";
      if (!k->visible) out_ << " hidden";
      if (c == focus) out_ << " focus";
      out_ << "\n";
    }
  }
  out_.flush();
}

// ---- the commands -------------------------------------------------------------------

bool ScriptRunner::sizeCommand(const Words& w) {
  long long width = 0, height = 0;
  if (!ParseInt(w[1], 0, 32767, width) || !ParseInt(w[2], 0, 32767, height)) return false;
  queueAction([width, height] {
    examine::SetClientSize(examine::MainWindow(), static_cast<int>(width), static_cast<int>(height));
  });
  return true;
}

bool ScriptRunner::menuCommand(const Words& w) {
  std::string item = w[1];
  queueClickOn(Quoted(item) + " on the menu bar", [item] { return MenuBarItem(examine::MainWindow(), item); });
  if (w.size() == 3) queueMenuItemClick(w[2]);
  return true;
}

bool ScriptRunner::sysmenuCommand(const Words& w) {
  queueClickOn("the system-menu box", [] { return SystemMenuBox(examine::MainWindow()); });
  queueMenuItemClick(w[1]);
  return true;
}

bool ScriptRunner::clickCommand(const Words& w) {
  std::string text = w[1];
  queueClickOn(Quoted(text) + " in the active dialog", [text] { return DialogControl(text); });
  return true;
}

bool ScriptRunner::keyCommand(const Words& w) {
  if (!IsKnownKey(w[1])) return false;
  queueKey(w[1]);
  return true;
}

bool ScriptRunner::mouseCommand(const Words& w) {
  long long x = 0, y = 0;
  if (!ParseInt(w[1], -32768, 32767, x) || !ParseInt(w[2], -32768, 32767, y)) return false;
  queueClick([x, y](int& px, int& py) {
    px = static_cast<int>(x);
    py = static_cast<int>(y);
    return true;
  });
  return true;
}

bool ScriptRunner::dragCommand(const Words& w) {
  long long v[4];
  for (int i = 0; i < 4; ++i)
    if (!ParseInt(w[i + 1], -32768, 32767, v[i])) return false;
  int sx = static_cast<int>(v[0]), sy = static_cast<int>(v[1]), ex = static_cast<int>(v[2]), ey = static_cast<int>(v[3]);
  queueMouse(Kind::MouseMove, sx, sy);
  queueMouse(Kind::ButtonDown, sx, sy);
  for (int i = 1; i <= 4; ++i) queueMouse(Kind::MouseMove, sx + (ex - sx) * i / 4, sy + (ey - sy) * i / 4);
  queueMouse(Kind::ButtonUp, ex, ey);
  return true;
}

bool ScriptRunner::postCommand(const Words& w) {
  long long message = 0, wParam = 0, lParam = 0;
  if (!ParseInt(w[1], 0, 65535, message) || !ParseInt(w[2], 0, 65535, wParam) ||
      !ParseInt(w[3], -2147483648LL, 4294967295LL, lParam))
    return false;
  WORD msg = static_cast<WORD>(message), wp = static_cast<WORD>(wParam);
  if (TakesAnAddress(msg)) {
    // Understood, but not carried out: the line is refused with its own reason.
    refuse("post: message " + std::to_string(msg) + " takes an address, which a script cannot give");
    return true;
  }
  LONG lp = static_cast<LONG>(static_cast<DWORD>(lParam & 0xFFFFFFFF));
  queueAction([msg, wp, lp] { PostMessage(examine::MainWindow(), msg, wp, lp); });
  return true;
}

bool ScriptRunner::printCommand(const Words&) {
  queueAction([this] {
    out_ << examine::LastClientText(examine::MainWindow()) << "\n";
    out_.flush();
  });
  return true;
}

bool ScriptRunner::dumpCommand(const Words&) {
  queueAction([this] { dump(); });
  return true;
}

bool ScriptRunner::shotCommand(const Words& w) {
  std::string file = w[1];
  // Steps run before the next line is read: lineNumber_ is still this line's.
  queueAction([this, file] {
    if (!screen_.writePng(file)) refuse("cannot write " + Excerpt(file));
  });
  return true;
}

bool ScriptRunner::monitorsCommand(const Words& w) {
  std::vector<screen::Monitor> monitors;
  for (size_t i = 1; i < w.size(); ++i) {
    screen::Monitor m;
    if (!ParseMonitor(w[i], m)) return false;
    monitors.push_back(m);
  }
  // As a desktop's monitors change: under the windows, which stay where they are.
  steps_.push_back([this, monitors](screen::InputEvent& e) {
    screen_.setMonitors(monitors);
    e.kind = Kind::DisplaysChanged;
    e.time = clock_;
    return true;
  });
  return true;
}

// Each command with the number of words it takes after its name, as the README lists them.
const ScriptRunner::Command ScriptRunner::kCommands[] = {
    {"size", 2, 2, &ScriptRunner::sizeCommand},   {"menu", 1, 2, &ScriptRunner::menuCommand},
    {"sysmenu", 1, 1, &ScriptRunner::sysmenuCommand}, {"click", 1, 1, &ScriptRunner::clickCommand},
    {"key", 1, 1, &ScriptRunner::keyCommand},     {"mouse", 2, 2, &ScriptRunner::mouseCommand},
    {"drag", 4, 4, &ScriptRunner::dragCommand},   {"post", 3, 3, &ScriptRunner::postCommand},
    {"print", 0, 0, &ScriptRunner::printCommand}, {"dump", 0, 0, &ScriptRunner::dumpCommand},
    {"shot", 1, 1, &ScriptRunner::shotCommand},   {"monitors", 1, 16, &ScriptRunner::monitorsCommand},
};

bool ScriptRunner::command(const Words& w) {
  for (const Command& c : kCommands)
    if (w[0] == c.name) {
      size_t given = w.size() - 1;
      return given >= c.minWords && given <= c.maxWords && (this->*c.run)(w);
    }
  return false;
}

bool ScriptRunner::runLine(const std::string& line) {
  size_t first = 0;
  while (first < line.size() && IsBlank(line[first])) ++first;
  std::vector<std::string> words;
  if (!SplitWords(line, words)) {
    refuse("a quote is not closed");
    return false;
  }
  if (words.empty()) return true;  // blanks, or a comment
  if (!command(words)) {
    refuse("cannot understand " + Excerpt(line.substr(first)));
    return false;
  }
  return true;
}

ScriptRunner::Read ScriptRunner::readLine(std::string& line) {
  // Room for the longest line and getline's terminating zero.
  if (buffer_.size() < kMaxLine + 1) buffer_.resize(kMaxLine + 1);
  script_.getline(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  if (script_.bad()) return Read::Failed;
  size_t got = static_cast<size_t>(script_.gcount());
  // Too long: what was taken is all that is ever held of it.
  if (script_.fail() && !script_.eof()) return Read::TooLong;
  if (got == 0 && script_.eof()) return Read::End;
  // What was taken, less the newline when there was one.
  line.assign(buffer_.data(), script_.eof() ? got : got - 1);
  return Read::Line;
}

bool ScriptRunner::nextLine(std::string& line) {
  Read read = readLine(line);
  if (read == Read::End) return false;
  ++lineNumber_;
  if (read == Read::TooLong)
    // Not a script, or one damaged past trusting the rest; an endless input ends here.
    refuse("the line is longer than " + std::to_string(kMaxLine) + " characters; the rest is not read");
  else if (read == Read::Failed)
    refuse("cannot read the script");
  return read == Read::Line;
}

void ScriptRunner::programEnded() {
  if (ended_) return;
  std::string line;
  while (nextLine(line)) {
    std::vector<std::string> words;
    if (SplitWords(line, words) && words.empty()) continue;
    refuse("the program has ended; this line and those after it are not carried out");
    return;
  }
}

screen::InputEvent ScriptRunner::next() {
  for (;;) {
    while (!steps_.empty()) {
      Step step = steps_.front();
      steps_.pop_front();
      screen::InputEvent e;
      if (step(e)) return e;
      // The thing to click is not there (a menu did not open, no such control), or
      // the screen does not show it: the rest of this command is dropped.
      steps_.clear();
      refuse("nothing to click there" + (missed_.empty() ? std::string() : ": " + missed_));
      missed_.clear();
    }
    if (ended_) {
      screen::InputEvent end;
      end.kind = Kind::EndOfInput;
      return end;
    }
    std::string line;
    if (nextLine(line)) {
      clock_ += kCommandGap;
      runLine(line);
      continue;
    }
    ended_ = true;
    queueCloseProgram();
  }
}

}  // namespace runner
