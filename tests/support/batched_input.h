// Input for the headless screen laid out by the test in batches. When the window
// system waits it gets a batch's first event, and the rest of that batch is waiting
// already, as several events can wait on a display server's connection: the window
// system has taken them all before it handles the first. When the batches run out the
// input ends, which ends the task.
#ifndef TAVRINEL_TESTS_SUPPORT_BATCHED_INPUT_H
#define TAVRINEL_TESTS_SUPPORT_BATCHED_INPUT_H

#include <deque>
#include <utility>
#include <vector>

#include "platform/screen/headless/headless_screen.h"

namespace harness {

class BatchedInput : public screen::InputSource {
 public:
  using Batch = std::vector<screen::InputEvent>;
  explicit BatchedInput(std::vector<Batch> batches) : batches_(batches.begin(), batches.end()) {}

  screen::InputEvent next() override {
    ++waits_;
    while (!batches_.empty() && batches_.front().empty()) batches_.pop_front();
    if (batches_.empty()) {
      screen::InputEvent end;
      end.kind = screen::InputEvent::Kind::EndOfInput;
      return end;
    }
    Batch batch = std::move(batches_.front());
    batches_.pop_front();
    waiting_.assign(batch.begin() + 1, batch.end());
    return batch.front();
  }

  bool poll(screen::InputEvent& event) override {
    if (waiting_.empty()) return false;
    event = waiting_.front();
    waiting_.pop_front();
    return true;
  }

  // How often the window system has waited for input: once it has, the start-up's
  // messages (creation, the first paints) are over.
  int waits() const { return waits_; }

 private:
  std::deque<Batch> batches_;
  std::deque<screen::InputEvent> waiting_;
  int waits_ = 0;
};

// The events of a left click at (x, y) at `time`: the pointer comes, the button goes
// down and, 20 ms later, up.
inline std::vector<screen::InputEvent> ClickEvents(int x, int y, DWORD time) {
  using Kind = screen::InputEvent::Kind;
  std::vector<screen::InputEvent> out;
  for (Kind k : {Kind::MouseMove, Kind::ButtonDown, Kind::ButtonUp}) {
    screen::InputEvent e;
    e.kind = k;
    e.x = x;
    e.y = y;
    e.time = k == Kind::ButtonUp ? time + 20 : time;
    out.push_back(e);
  }
  return out;
}

}  // namespace harness

#endif
