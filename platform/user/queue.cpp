// The task's message queue: posted messages, input from the screen, the quit flag and
// paint messages, in that order of priority.
#include <deque>

#include "platform/access_door.h"
#include "platform/kernel/task.h"
#include "platform/screen/screen_backend.h"
#include "platform/user/internal.h"
#include "platform/user/window.h"

namespace user {

namespace {

std::deque<MSG> posted;
std::deque<screen::InputEvent> input;
// Kept apart from the posted messages so that WM_QUIT is reported only once those and the input
// have run out.
bool quitPosted = false;
SHORT quitCode = 0;

// A window filter also accepts messages for windows inside it, but not those without a window. The
// message range includes both ends, and 0, 0 means no range.
bool Matches(const MSG& m, HWND hwnd, WORD filterMin, WORD filterMax) {
  if (hwnd && !IsSelfOrInside(hwnd, m.hwnd)) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return m.message >= filterMin && m.message <= filterMax;
}

void Stamp(MSG& m) {
  m.time = CurrentTime();
  m.pt = CursorPosition();
}

}  // namespace

void NextMessage(MSG* msg, HWND hwnd, WORD filterMin, WORD filterMax) {
  // The first message the task asks for ends its start-up.
  kernel::InstanceReady();
  for (;;) {
    for (auto it = posted.begin(); it != posted.end(); ++it) {
      if (!Matches(*it, hwnd, filterMin, filterMax)) continue;
      *msg = *it;
      posted.erase(it);
      return;
    }
    while (!input.empty()) {
      screen::InputEvent ev = input.front();
      input.pop_front();
      MSG m{};
      if (TranslateInput(ev, m)) {
        *msg = m;
        return;
      }
      // Handling an event may have posted messages: look at those first.
      if (!posted.empty()) break;
    }
    if (!posted.empty()) continue;
    if (quitPosted) {
      *msg = MSG{};
      msg->message = WM_QUIT;
      msg->wParam = static_cast<WORD>(quitCode);
      Stamp(*msg);
      quitPosted = false;
      return;
    }
    if (HWND p = NextWindowToPaint()) {
      Window* w = Find(p);
      if (w->update.empty()) {
        // Only the frame needs drawing: the window system does that by itself.
        PaintFrameIfNeeded(*w);
        continue;
      }
      if (!hwnd || Matches(MSG{p, WM_PAINT, 0, 0, 0, {0, 0}}, hwnd, filterMin, filterMax)) {
        *msg = MSG{};
        msg->hwnd = p;
        msg->message = WM_PAINT;
        Stamp(*msg);
        return;
      }
    }
    PresentAll();
    // The first frame is shown: what the program starts only then (access_door.h).
    if (access_door::FirstFrameHook hook = access_door::firstFrameHook; hook && screen::Backend().frameShown()) {
      access_door::firstFrameHook = nullptr;
      hook();
    }
    screen::InputEvent ev = screen::Backend().waitForInput();
    if (ev.kind == screen::InputEvent::Kind::EndOfInput) {
      // Nothing can ever reach the program again: end the task as a closed screen would.
      quitPosted = true;
      quitCode = 0;
      input.clear();
      continue;
    }
    if (ev.kind != screen::InputEvent::Kind::Wake && ev.kind != screen::InputEvent::Kind::None)
      input.push_back(ev);
    for (screen::InputEvent more; screen::Backend().pollInput(more);)
      if (more.kind != screen::InputEvent::Kind::Wake && more.kind != screen::InputEvent::Kind::None &&
          more.kind != screen::InputEvent::Kind::EndOfInput)
        input.push_back(more);
  }
}

void QueueInput(const screen::InputEvent& event) { input.push_back(event); }

bool NextModalMessage(MSG* msg) {
  NextMessage(msg, 0, 0, 0);
  if (msg->message != WM_QUIT) return true;
  // Leave it for the task's own loop.
  PostQuitMessage(static_cast<SHORT>(msg->wParam));
  return false;
}

}  // namespace user

using namespace user;

BOOL GetMessage(MSG* msg, HWND hwnd, WORD filterMin, WORD filterMax) {
  if (!msg) return FALSE;
  NextMessage(msg, hwnd, filterMin, filterMax);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  // The input layer keeps the key's character in bits 16 to 23 of lParam.
  char ch = static_cast<char>((static_cast<DWORD>(msg->lParam) >> 16) & 0xFF);
  if (!ch) return FALSE;
  MSG m = *msg;
  m.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  // An lParam of 0x00410001 gives 0x41, so wParam is 65. The BYTE cast keeps a character such as
  // 0xE9 at 233 where char is signed, instead of extending its sign.
  m.wParam = static_cast<BYTE>(ch);
  posted.push_front(m);
  return TRUE;
}

LONG DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  Window* w = Find(msg->hwnd);
  if (!w || !w->proc) return 0;
  DensityScope density(msg->hwnd);
  return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessage(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  // A zero handle is accepted and posts a message without a window, which DispatchMessage later
  // ignores.
  if (hwnd && !Find(hwnd)) return FALSE;
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  Stamp(m);
  if (message == WM_QUIT) {
    quitPosted = true;
    quitCode = static_cast<SHORT>(wParam);
    return TRUE;
  }
  posted.push_back(m);
  return TRUE;
}

LONG SendMessage(HWND hwnd, WORD message, WORD wParam, LONG lParam) {
  Window* w = Find(hwnd);
  if (!w || !w->proc) return 0;
  // Its procedure, and what the window system does for it, at its density.
  DensityScope density(hwnd);
  return w->proc(hwnd, message, wParam, lParam);
}

// Only sets the flag; a later call replaces the exit code.
void PostQuitMessage(SHORT exitCode) {
  quitPosted = true;
  quitCode = exitCode;
}
