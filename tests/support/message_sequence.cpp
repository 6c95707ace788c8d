/*
 * Logs the window messages that a test's procedures receive and compares the log with a table of
 * expected ones. A message first passes the filter, then gets a window name and joins the log;
 * naming a window later rewrites its entries already there. The comparison walks log and table in
 * step and, where they part, formats both as columns of text. Entries are matched by window name
 * and not by handle, so windows must be named before the comparison.
 */
#include "tests/support/message_sequence.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/examine.h"

namespace msgseq {

namespace {

struct MessageNameEntry {
  WORD message;
  const char* name;
};

// #m takes the argument as written, before it expands to its number, so one mention gives both the
// value and its text.
#define NAMED(m) {m, #m}
constexpr MessageNameEntry kNames[] = {
    NAMED(WM_NULL),          NAMED(WM_CREATE),          NAMED(WM_DESTROY),       NAMED(WM_MOVE),
    NAMED(WM_SIZE),          NAMED(WM_ACTIVATE),        NAMED(WM_SETFOCUS),      NAMED(WM_KILLFOCUS),
    NAMED(WM_ENABLE),        NAMED(WM_SETTEXT),         NAMED(WM_GETTEXT),       NAMED(WM_GETTEXTLENGTH),
    NAMED(WM_PAINT),         NAMED(WM_CLOSE),           NAMED(WM_QUIT),          NAMED(WM_ERASEBKGND),
    NAMED(WM_SHOWWINDOW),    NAMED(WM_SETCURSOR),       NAMED(WM_MOUSEACTIVATE), NAMED(WM_GETMINMAXINFO),
    NAMED(WM_DISPLAYCHANGE), NAMED(WM_NCCREATE),        NAMED(WM_NCDESTROY),     NAMED(WM_NCCALCSIZE),
    NAMED(WM_NCHITTEST),     NAMED(WM_NCPAINT),         NAMED(WM_NCACTIVATE),    NAMED(WM_GETDLGCODE),
    NAMED(WM_NCMOUSEMOVE),   NAMED(WM_NCLBUTTONDOWN),   NAMED(WM_NCLBUTTONUP),   NAMED(WM_NCLBUTTONDBLCLK),
    NAMED(WM_KEYDOWN),       NAMED(WM_KEYUP),           NAMED(WM_CHAR),          NAMED(WM_SYSKEYDOWN),
    NAMED(WM_SYSKEYUP),      NAMED(WM_SYSCHAR),         NAMED(WM_INITDIALOG),    NAMED(WM_COMMAND),
    NAMED(WM_SYSCOMMAND),    NAMED(WM_INITMENU),        NAMED(WM_INITMENUPOPUP), NAMED(WM_MENUSELECT),
    NAMED(WM_ENTERIDLE),     NAMED(WM_MOUSEMOVE),       NAMED(WM_LBUTTONDOWN),   NAMED(WM_LBUTTONUP),
    NAMED(WM_LBUTTONDBLCLK), NAMED(WM_RBUTTONDOWN),     NAMED(WM_RBUTTONUP),
};
#undef NAMED

std::string Hex(unsigned long v, int digits) {
  char buf[16];
  // The digits are a minimum width, filled with zeros: Hex(0x2A, 4) gives 002A.
  std::snprintf(buf, sizeof buf, "%0*lX", digits, v);
  return buf;
}

std::string Describe(const Heard& h) {
  // Going through DWORD keeps a negative lParam at eight digits: -1 prints as FFFFFFFF even where
  // unsigned long is wider.
  return (h.window.empty() ? "?" : h.window) + " " + MessageName(h.message) + " w=" + Hex(h.wParam, 4) +
         " l=" + Hex(static_cast<DWORD>(h.lParam), 8);
}

std::string Describe(const Expected& e) {
  return (e.window.empty() ? "*" : e.window) + " " + MessageName(e.message) +
         " w=" + (e.wParam ? Hex(*e.wParam, 4) : "*") +
         " l=" + (e.lParam ? Hex(static_cast<DWORD>(*e.lParam), 8) : "*");
}

// An empty window or an unset parameter fits anything, but the message must agree. A wParam given
// as 0 counts as set, so it fits only 0.
bool Fits(const Heard& h, const Expected& e) {
  return (e.window.empty() || e.window == h.window) && e.message == h.message &&
         (!e.wParam || *e.wParam == h.wParam) && (!e.lParam || *e.lParam == h.lParam);
}

}  // namespace

std::string MessageName(WORD message) {
  for (const MessageNameEntry& n : kNames)
    if (n.message == message) return n.name;
  if (message >= WM_USER) return "WM_USER+" + std::to_string(message - WM_USER);
  return "0x" + Hex(message, 4);
}

void Recorder::name(HWND hwnd, const std::string& name) {
  // Appended without replacing an older name; record() searches from the back, so the newest one
  // wins.
  names_.emplace_back(hwnd, name);
  for (Heard& h : heard_)
    if (h.hwnd == hwnd) h.window = name;
}

void Recorder::record(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  // The filter acts on arrival, so changing it leaves the entries already logged alone.
  if (!only_.empty() && std::find(only_.begin(), only_.end(), message) == only_.end()) return;
  Heard h{"", hwnd, message, wParam, lParam};
  // The latest name given to the handle, since a handle may be used again.
  for (auto it = names_.rbegin(); it != names_.rend() && h.window.empty(); ++it)
    if (it->first == hwnd) h.window = it->second;
  // An unnamed window goes by its class; if it cannot be described either, the name stays empty
  // and prints as "?".
  if (h.window.empty())
    if (std::optional<examine::WindowInfo> w = examine::Describe(hwnd)) h.window = w->className;
  heard_.push_back(h);
}

std::vector<Heard> Recorder::of(std::initializer_list<const char*> windows) const {
  std::vector<Heard> out;
  for (const Heard& h : heard_)
    if (std::any_of(windows.begin(), windows.end(), [&](const char* w) { return h.window == w; })) out.push_back(h);
  return out;
}

testing::AssertionResult Matches(const std::vector<Heard>& heard, const std::vector<Expected>& want) {
  // Counts the leading pairs that fit. Success needs both lists used up: three messages heard
  // against two expected that fit give first = 2, and row 2 then shows "-" as expected.
  size_t first = 0;
  while (first < heard.size() && first < want.size() && Fits(heard[first], want[first])) ++first;
  if (first == heard.size() && first == want.size()) return testing::AssertionSuccess();
  std::ostringstream out;
  out << "the messages differ from #" << first << " on (* is any)\n";
  constexpr size_t kColumn = 44;
  out << "     " << std::string("expected").append(kColumn - 8, ' ') << "heard\n";
  for (size_t i = 0; i < std::max(heard.size(), want.size()); ++i) {
    std::string left = i < want.size() ? Describe(want[i]) : "-";
    std::string right = i < heard.size() ? Describe(heard[i]) : "-";
    // Rows are paired by index and not realigned, so one missing message can mark the rows after
    // it as well.
    bool same = i < heard.size() && i < want.size() && Fits(heard[i], want[i]);
    char index[24];
    std::snprintf(index, sizeof index, "%3zu", i);
    out << (same ? "  " : (i == first ? "> " : "! ")) << index << " " << left;
    out << std::string(left.size() < kColumn ? kColumn - left.size() : 1, ' ') << right << "\n";
  }
  return testing::AssertionFailure() << out.str();
}

}  // namespace msgseq
