// The non-client area: the frame, the caption with its system-menu box, and the menu
// bar, drawn and answered for by DefWindowProc.
#ifndef TAVRINEL_USER_FRAME_H
#define TAVRINEL_USER_FRAME_H

#include "platform/gdi/geometry.h"
#include "platform/user/window.h"

namespace user {

struct FrameLayout {
  gdi::Rect caption;     // window-relative; empty without a caption
  gdi::Rect systemBox;   // the system-menu box at the caption's left
  gdi::Rect menuBar;     // empty without a menu
  int border = 0;
};
FrameLayout LayoutFrame(const Window& w);

void PaintFrame(Window& w);
bool FrameIsActive(const Window& w);
void SetFrameActive(Window& w, bool active);
int HitTestFrame(const Window& w, int screenX, int screenY);

// Moving and sizing (movesize.cpp). TrackMoveSize moves (HTCAPTION) or sizes (an edge
// or corner) the window while the left button is held, from the press at screen (x, y),
// and returns when the button is released; Escape puts the window back. The window gets
// WM_MOVE and WM_SIZE as it goes.
void TrackMoveSize(HWND hwnd, int hit, int x, int y);
// SC_MOVE or SC_SIZE chosen from the system menu: the arrow keys move the window, or
// pick an edge and then move it; Enter or a click keeps the result, Escape undoes it.
void KeyboardMoveSize(HWND hwnd, WORD command);

// Colours of what the window system draws.
constexpr COLORREF kActiveCaption = 0x800000;    // navy (0x00BBGGRR)
constexpr COLORREF kInactiveCaption = 0xFFFFFF;
constexpr COLORREF kActiveCaptionText = 0xFFFFFF;
constexpr COLORREF kInactiveCaptionText = 0x000000;
constexpr COLORREF kFrameColor = 0xC0C0C0;
constexpr COLORREF kWindowFrame = 0x000000;
constexpr COLORREF kMenuColor = 0xFFFFFF;
constexpr COLORREF kMenuText = 0x000000;
constexpr COLORREF kGrayText = 0x808080;

}  // namespace user

#endif
