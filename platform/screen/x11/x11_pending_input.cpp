/*
 * Keeps waiting input in one deque, first in, first out: the push methods append at the back or
 * fold into an event already queued, and take() removes from the front.
 */
#include "platform/screen/x11/x11_pending_input.h"

#include <algorithm>

namespace screen {

using Kind = InputEvent::Kind;

void PendingInput::push(const InputEvent& e) { events_.push_back(e); }

void PendingInput::pushExposed(HWND window, const gdi::Rect& area) {
  for (InputEvent& e : events_)
    if (e.kind == Kind::Exposed && e.window == window) {
      // The merged exposure keeps the earlier one's place in the queue.
      e.area = e.area.unite(area);
      return;
    }
  InputEvent e;
  e.kind = Kind::Exposed;
  e.window = window;
  e.area = area;
  push(e);
}

void PendingInput::pushConfigured(HWND window, const gdi::Rect& rect) {
  // Unlike an exposure, the old entry goes and the new one joins the back, behind input that came
  // between them.
  std::erase_if(events_, [&](const InputEvent& e) { return e.kind == Kind::Configured && e.window == window; });
  InputEvent e;
  e.kind = Kind::Configured;
  e.window = window;
  e.rect = rect;
  push(e);
}

void PendingInput::pushMotion(const InputEvent& e) {
  // Only a move at the very back is replaced, so one queued before a button press keeps its
  // position and order.
  if (!events_.empty() && events_.back().kind == Kind::MouseMove) events_.back() = e;
  else push(e);
}

void PendingInput::dropFor(HWND window) {
  std::erase_if(events_, [&](const InputEvent& e) {
    return e.window == window && (e.kind == Kind::Exposed || e.kind == Kind::Configured ||
                                  e.kind == Kind::CloseRequest || e.kind == Kind::FocusOut);
  });
}

bool PendingInput::hasConfigured(HWND window) const {
  return std::any_of(events_.begin(), events_.end(),
                     [&](const InputEvent& e) { return e.kind == Kind::Configured && e.window == window; });
}

std::optional<InputEvent> PendingInput::take() {
  if (events_.empty()) return std::nullopt;
  InputEvent e = events_.front();
  events_.pop_front();
  return e;
}

}  // namespace screen
