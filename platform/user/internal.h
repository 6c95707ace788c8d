// What the parts of USER share among themselves and nobody else needs.
#ifndef TAVRINEL_USER_INTERNAL_H
#define TAVRINEL_USER_INTERNAL_H

#include <cstdlib>

#include "platform/gdi/geometry.h"
#include "platform/screen/screen_backend.h"
#include "platform/user/window.h"
#include "platform/winsys.h"

namespace user {

// Painting (paint.cpp). `rect` is in client coordinates; nullptr means all of it.
void InvalidateClient(Window& w, const gdi::Rect* rect, bool erase);
// `rect` is window-relative; covers client and frame alike.
void InvalidateWindowArea(Window& w, const gdi::Rect& rect, bool erase);
// The frame must be drawn again (frameNeeded, set only through here).
void NeedFrame(Window& w);
// The window that should be painted next, or 0.
HWND NextWindowToPaint();
// Sends WM_NCPAINT if the frame needs it.
void PaintFrameIfNeeded(Window& w);
// Shows every changed pixel; called before the task waits for input.
void PresentAll();
// A context on the whole window, frame included (origin at its top-left), for the
// window system's own drawing of frames and menus.
HDC GetWindowContext(HWND hwnd);

// Activation with or without moving the keyboard focus.
void ActivateWindow(HWND hwnd, bool moveFocus);
void DescribeToBackend(const Window& w);
const WindowClass* AddClass(const WNDCLASS& wc);

// A dialog made from a template (dialog.cpp) laid out from it again at the density in
// force, as one made at that density is, its top-left corner at `left`, `top`: its
// size and its controls' places and sizes. False for any other window.
bool LayOutDialogAt(HWND hwnd, int left, int top);

// Input (input.cpp): turns one event of the screen into a message for the queue.
// False when the event was handled inside the window system.
bool TranslateInput(const screen::InputEvent& event, MSG& msg);
void ForgetWindowInput(HWND hwnd);
POINT CursorPosition();
DWORD CurrentTime();
// A second press this soon and this near the first makes a double click.
constexpr DWORD kDoubleClickTime = 500;  // milliseconds
constexpr int kDoubleClickSlop = 4;       // pixels
inline bool SoonAndNear(DWORD firstTime, int firstX, int firstY, DWORD time, int x, int y) {
  return time - firstTime <= kDoubleClickTime && std::abs(x - firstX) <= kDoubleClickSlop &&
         std::abs(y - firstY) <= kDoubleClickSlop;
}
HWND CaptureWindow();
// Whether Shift was held at the last key taken from the screen.
bool ShiftDown();
// Screen point to the deepest visible window there (children included).
HWND WindowAtPoint(int x, int y);

// The queue (queue.cpp): takes the next message for `hwnd` (0: any) in the range
// (0, 0: any), waiting for input while there is none.
void NextMessage(MSG* msg, HWND hwnd, WORD filterMin, WORD filterMax);
// Takes the next message for a modal loop (a dialog, a menu, moving or sizing).
// False on WM_QUIT, which is then left pending for the task's own loop.
bool NextModalMessage(MSG* msg);
// Adds input as if the screen had given it, after what it has given; taken when the
// task next asks the queue (a click the accessibility bridge asks for).
void QueueInput(const screen::InputEvent& event);
// WM_KEYDOWN up to WM_SYSCHAR: what the modal loops read as keyboard input.
inline bool IsKeyMessage(WORD message) { return message >= WM_KEYDOWN && message <= WM_SYSCHAR; }

}  // namespace user

#endif
