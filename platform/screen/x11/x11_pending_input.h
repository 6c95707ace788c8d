// Input read from the server and not yet handed out, with the bursts that are worth
// only their sum or their last word folded together: exposures of one window into one
// area, a storm of moves or resizes into the last place, pointer motion into where the
// pointer is now.
#ifndef TAVRINEL_SCREEN_X11_PENDING_INPUT_H
#define TAVRINEL_SCREEN_X11_PENDING_INPUT_H

#include <deque>
#include <optional>

#include "platform/screen/screen_backend.h"

namespace screen {

class PendingInput {
 public:
  void push(const InputEvent& e);
  void pushExposed(HWND window, const gdi::Rect& area);
  void pushConfigured(HWND window, const gdi::Rect& rect);
  void pushMotion(const InputEvent& e);
  // A window went: what was for it alone goes with it. Pointer and keys stay: they
  // were placed by position and focus, whichever window the server gave them to.
  void dropFor(HWND window);

  bool empty() const { return events_.empty(); }
  bool hasConfigured(HWND window) const;
  std::optional<InputEvent> take();

 private:
  std::deque<InputEvent> events_;
};

}  // namespace screen

#endif
