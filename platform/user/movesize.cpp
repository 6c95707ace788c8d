// Moving and sizing a window: by dragging its caption or frame, or from the keyboard
// after Move or Size on the system menu. The window itself moves as it goes (there is
// no outline), so it gets WM_MOVE and WM_SIZE and repaints along the way.
#include <algorithm>
#include <optional>

#include "platform/screen/screen_backend.h"
#include "platform/user/frame.h"
#include "platform/user/internal.h"
#include "platform/user/menu.h"
#include "platform/user/metrics.h"

namespace user {

namespace {

constexpr int kKeyStep = 8;  // pixels an arrow key moves the window or an edge

bool HasLeft(int hit) { return hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT; }
bool HasRight(int hit) { return hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT; }
bool HasTop(int hit) { return hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT; }
bool HasBottom(int hit) { return hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT; }

// The rectangle that moving the pointer by (dx, dy) from `start` asks for: the whole
// window for HTCAPTION, else the edges that `hit` names, no smaller than the minimum
// that the host's window manager is told too.
gdi::Rect DraggedRect(const gdi::Rect& start, int hit, int dx, int dy) {
  if (hit == HTCAPTION) return start.offset(dx, dy);
  const int minW = MinTrackWidth(), minH = MinTrackHeight();
  gdi::Rect r = start;
  if (HasLeft(hit)) r.left = std::min(start.left + dx, start.right - minW);
  if (HasRight(hit)) r.right = std::max(start.right + dx, start.left + minW);
  if (HasTop(hit)) r.top = std::min(start.top + dy, start.bottom - minH);
  if (HasBottom(hit)) r.bottom = std::max(start.bottom + dy, start.top + minH);
  return r;
}

// The sizing code for the edges picked from the keyboard (-1 left or top, 1 right or
// bottom, 0 none).
int HitForEdges(int h, int v) {
  static const int codes[3][3] = {{HTTOPLEFT, HTTOP, HTTOPRIGHT},
                                  {HTLEFT, HTNOWHERE, HTRIGHT},
                                  {HTBOTTOMLEFT, HTBOTTOM, HTBOTTOMRIGHT}};
  return codes[v + 1][h + 1];
}

// The edge of the frame that a hit-test code sizes; nothing for the codes that size
// nothing.
std::optional<screen::ResizeEdge> EdgeForHit(int hit) {
  using screen::ResizeEdge;
  switch (hit) {
    case HTLEFT:
      return ResizeEdge::Left;
    case HTRIGHT:
      return ResizeEdge::Right;
    case HTTOP:
      return ResizeEdge::Top;
    case HTBOTTOM:
      return ResizeEdge::Bottom;
    case HTTOPLEFT:
      return ResizeEdge::TopLeft;
    case HTTOPRIGHT:
      return ResizeEdge::TopRight;
    case HTBOTTOMLEFT:
      return ResizeEdge::BottomLeft;
    case HTBOTTOMRIGHT:
      return ResizeEdge::BottomRight;
    default:
      return std::nullopt;
  }
}

bool IsKeyDown(const MSG& m) { return m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN; }

}  // namespace

void TrackMoveSize(HWND hwnd, int hit, int x, int y) {
  Window* w = Find(hwnd);
  if (!w) return;
  if (hit == HTCAPTION && screen::Backend().beginHostMove(hwnd, x, y)) return;
  std::optional<screen::ResizeEdge> edge = EdgeForHit(hit);
  if (edge && screen::Backend().beginHostResize(hwnd, *edge, x, y)) return;
  gdi::Rect start = w->rect;
  SetCapture(hwnd);
  for (;;) {
    MSG msg;
    if (!NextModalMessage(&msg)) break;
    if (!Find(hwnd) || CaptureWindow() != hwnd) break;
    bool mouse = msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP || msg.message == WM_NCMOUSEMOVE ||
                 msg.message == WM_NCLBUTTONUP;
    if (mouse) {
      gdi::Rect r = DraggedRect(start, hit, msg.pt.x - x, msg.pt.y - y);
      if (r != Find(hwnd)->rect) SetWindowRect(hwnd, r);
      if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) break;
      continue;
    }
    if (IsKeyDown(msg) && msg.wParam == VK_ESCAPE) {
      SetWindowRect(hwnd, start);
      break;
    }
    if (IsKeyMessage(msg.message)) continue;
    DispatchMessage(&msg);
  }
  if (CaptureWindow() == hwnd) ReleaseCapture();
}

void KeyboardMoveSize(HWND hwnd, WORD command) {
  Window* w = Find(hwnd);
  if (!w || !IsTopLevel(*w)) return;
  bool sizing = command == SC_SIZE;
  if (sizing && !(w->style & WS_THICKFRAME)) return;
  gdi::Rect start = w->rect;
  int hEdge = 0, vEdge = 0;  // sizing: the edges picked so far
  SetCapture(hwnd);
  for (;;) {
    MSG msg;
    if (!NextModalMessage(&msg)) break;
    if (!Find(hwnd) || CaptureWindow() != hwnd) break;
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN || msg.message == WM_RBUTTONDOWN) break;
    if (!IsKeyMessage(msg.message)) {
      if (msg.message != WM_MOUSEMOVE && msg.message != WM_NCMOUSEMOVE && msg.message != WM_LBUTTONUP &&
          msg.message != WM_NCLBUTTONUP && msg.message != WM_RBUTTONUP)
        DispatchMessage(&msg);
      continue;
    }
    if (!IsKeyDown(msg)) continue;
    if (msg.wParam == VK_RETURN) break;
    if (msg.wParam == VK_ESCAPE) {
      SetWindowRect(hwnd, start);
      break;
    }
    int dx = msg.wParam == VK_LEFT ? -1 : msg.wParam == VK_RIGHT ? 1 : 0;
    int dy = msg.wParam == VK_UP ? -1 : msg.wParam == VK_DOWN ? 1 : 0;
    if (!dx && !dy) continue;
    gdi::Rect now = Find(hwnd)->rect;
    gdi::Rect r;
    if (!sizing) {
      r = now.offset(dx * kKeyStep, dy * kKeyStep);
    } else {
      // The first arrow in a direction picks that edge; the next ones move it.
      if (dx && !hEdge) {
        hEdge = dx;
        continue;
      }
      if (dy && !vEdge) {
        vEdge = dy;
        continue;
      }
      r = DraggedRect(now, HitForEdges(hEdge, vEdge), dx * kKeyStep, dy * kKeyStep);
    }
    if (r != now) SetWindowRect(hwnd, r);
  }
  if (CaptureWindow() == hwnd) ReleaseCapture();
}

}  // namespace user
