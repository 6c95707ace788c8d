// The backend's own handlers of the compositor's events, called as libwayland calls
// them, without a compositor.
#include <gtest/gtest.h>

#include "platform/screen/wayland/wayland_state.h"

namespace screen {
namespace {

using Kind = InputEvent::Kind;

// The compositor's close request for a window is the window system's close request for
// that window (made WM_CLOSE, or the modal dialog brought up, by the window system),
// and nothing else.
TEST(WaylandEvents, TheCompositorsCloseIsACloseRequestForThatWindow) {
  WaylandScreen::State s;
  WlWin main, dialog;
  main.state = dialog.state = &s;
  main.hwnd = 7;
  dialog.hwnd = 9;
  dialog.kind = WindowKind::Dialog;
  kToplevelListener.close(&dialog, nullptr);
  kToplevelListener.close(&main, nullptr);
  ASSERT_EQ(s.pending.size(), 2u);
  EXPECT_EQ(s.pending[0].kind, Kind::CloseRequest);
  EXPECT_EQ(s.pending[0].window, 9);
  EXPECT_EQ(s.pending[1].kind, Kind::CloseRequest);
  EXPECT_EQ(s.pending[1].window, 7);
}

}  // namespace
}  // namespace screen
