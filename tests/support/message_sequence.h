// Message order checked as a whole: window procedures hand what they hear to a
// Recorder, and a test compares the recording (or the part of it for some windows)
// with a table of the messages it expects, in order. On a mismatch both sequences are
// printed side by side, the first difference marked.
//
//   msgseq::Recorder rec;
//   rec.only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
//   ... procedures call rec.record(hwnd, message, wParam, lParam) ...
//   EXPECT_TRUE(msgseq::Matches(rec.heard(), {{"main", WM_LBUTTONDOWN}, {"main", WM_LBUTTONUP, 0}}));
#ifndef TAVRINEL_TESTS_SUPPORT_MESSAGE_SEQUENCE_H
#define TAVRINEL_TESTS_SUPPORT_MESSAGE_SEQUENCE_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/winsys.h"

namespace msgseq {

// One message as a procedure heard it. `window` is the name the test gave the window,
// else its class's name.
struct Heard {
  std::string window;
  HWND hwnd = 0;
  WORD message = 0;
  WORD wParam = 0;
  LONG lParam = 0;
};

// One line of a table of expected messages: the window ("" for any), the message, and
// wParam and lParam where they matter (left out: any).
struct Expected {
  std::string window;
  WORD message = 0;
  std::optional<WORD> wParam = std::nullopt;
  std::optional<LONG> lParam = std::nullopt;
};

class Recorder {
 public:
  // Names a window in the recording, also in what was recorded before (a window is
  // named once CreateWindow returns, after its first messages).
  void name(HWND hwnd, const std::string& name);
  // Only these messages are recorded from now on; an empty list records every one.
  void only(std::initializer_list<WORD> messages) { only_.assign(messages.begin(), messages.end()); }
  // Called by a window procedure with what it is handed.
  void record(HWND hwnd, WORD message, WORD wParam, LONG lParam);

  const std::vector<Heard>& heard() const { return heard_; }
  // What these windows heard, in the order they heard it.
  std::vector<Heard> of(std::initializer_list<const char*> windows) const;
  void clear() { heard_.clear(); }

 private:
  std::vector<std::pair<HWND, std::string>> names_;
  std::vector<WORD> only_;
  std::vector<Heard> heard_;
};

// Whether `heard` is exactly `want`; otherwise both, side by side.
testing::AssertionResult Matches(const std::vector<Heard>& heard, const std::vector<Expected>& want);

// "WM_LBUTTONDOWN", or the number for a message without a name here ("WM_USER+2").
std::string MessageName(WORD message);

}  // namespace msgseq

#endif
