// The non-client area: what each part of the frame answers to hit testing, dragging
// the caption and the frame, and the active and inactive captions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "tests/menus/menu_fixture.h"
#include "tests/support/batched_input.h"

namespace {

using namespace menutest;

TEST(Frame, HitTestNamesEachPart) {
  struct Case {
    const char* part;
    int x, y;  // relative to the window's top-left corner
    int hit;
  };
  const int b = Border(), c = CaptionHeight(), m = MenuBarHeight();
  const std::vector<Case> cases{
      {"system box", b + 2, b + 2, HTSYSMENU},
      {"caption", kWidth / 2, b + c / 2, HTCAPTION},
      {"menu bar", kWidth / 2, b + c + m / 2, HTMENU},
      {"client", kWidth / 2, kHeight / 2, HTCLIENT},
      {"left edge", 1, kHeight / 2, HTLEFT},
      {"right edge", kWidth - 1, kHeight / 2, HTRIGHT},
      // Each edge as wide as the border, up to the client area.
      {"left edge, its inner column", b - 1, kHeight / 2, HTLEFT},
      {"right edge, its inner column", kWidth - b, kHeight / 2, HTRIGHT},
      {"bottom edge, its inner row", kWidth / 2, kHeight - b, HTBOTTOM},
      {"top edge", kWidth / 2, 1, HTTOP},
      {"bottom edge", kWidth / 2, kHeight - 1, HTBOTTOM},
      {"top-left corner", 0, 0, HTTOPLEFT},
      // The corners reach along the edges as far as the caption is tall.
      {"top-left corner, down the edge", 1, c - 1, HTTOPLEFT},
      {"left edge, below the corner", 1, c + 1, HTLEFT},
      {"top-right corner", kWidth - 1, 1, HTTOPRIGHT},
      {"bottom-left corner", 1, kHeight - 1, HTBOTTOMLEFT},
      {"bottom-right corner, along the bottom", kWidth - c + 1, kHeight - 1, HTBOTTOMRIGHT},
      {"outside", kWidth + 5, kHeight / 2, HTNOWHERE},
  };
  Session s;
  s.look = [&](HWND h) {
    for (const Case& k : cases)
      EXPECT_EQ(static_cast<SHORT>(SendMessage(h, WM_NCHITTEST, 0, MAKELONG(kLeft + k.x, kTop + k.y))), k.hit)
          << k.part;
  };
  RunSession(s, kLookLine);
  EXPECT_EQ(s.looks, 1);
}

// Dragging with the left button held: the window follows the pointer as it goes,
// getting WM_SIZE at each step, never smaller than its minimum tracking size.
// Which edge a drag past the minimum leaves where the minimum puts it.
enum class AtMinimum { No, Left, Top, Bottom };
struct DragCase {
  const char* name;
  Point (*from)();
  int dx, dy;
  RECT want;  // the window's rectangle afterwards, but for the edge held at the minimum
  AtMinimum minimum = AtMinimum::No;
};
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class FrameDrag : public testing::TestWithParam<DragCase> {};

TEST_P(FrameDrag, GivesTheSizeThePointerAsksFor) {
  const DragCase& c = GetParam();
  Point from = c.from();
  RECT got{};
  examine::Size minimum;
  Session s;
  HWND capture = 1;
  s.look = [&](HWND h) {
    GetWindowRect(h, &got);
    minimum = examine::MinTrackSize(h).value_or(examine::Size{});
    capture = examine::CaptureWindow();
  };
  RunSession(s, "drag " + At(from) + " " + At({from.x + c.dx, from.y + c.dy}) + "\n" + kLookLine);
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  RECT want = c.want;
  if (c.minimum == AtMinimum::Left) want.left = static_cast<SHORT>(want.right - minimum.width);
  if (c.minimum == AtMinimum::Top) want.top = static_cast<SHORT>(want.bottom - minimum.height);
  if (c.minimum == AtMinimum::Bottom) want.bottom = static_cast<SHORT>(want.top + minimum.height);
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.top, want.top);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.bottom, want.bottom);
  EXPECT_EQ(capture, 0) << "the drag left the mouse captured";
  if (std::string(c.name) == "Caption") {
    EXPECT_TRUE(s.sizes.empty());
    return;
  }
  // The runner moves the pointer in four steps; the client area follows each one, and
  // the last size is the one the frame now holds.
  ASSERT_FALSE(s.sizes.empty());
  const int frameW = 2 * Border(), frameH = 2 * Border() + CaptionHeight() + MenuBarHeight();
  EXPECT_EQ(s.sizes.back().right, want.right - want.left - frameW);
  EXPECT_EQ(s.sizes.back().bottom, want.bottom - want.top - frameH);
  if (std::string(c.name) == "BottomRightCorner") {
    EXPECT_EQ(s.sizes.size(), 4u);
  }
}

constexpr SHORT L = kLeft, T = kTop, R = kLeft + kWidth, B = kTop + kHeight;
Point LeftEdge() { return {kLeft + 1, kTop + kHeight / 2}; }
Point TopEdge() { return {kLeft + kWidth / 2, kTop + 1}; }
Point BottomEdge() { return {kLeft + kWidth / 2, kTop + kHeight - 1}; }

INSTANTIATE_TEST_SUITE_P(
    Menus, FrameDrag,
    testing::Values(DragCase{"BottomRightCorner", BottomRight, 50, 30, {L, T, R + 50, B + 30}},
                    DragCase{"LeftEdgeOut", LeftEdge, -40, 25, {L - 40, T, R, B}},
                    DragCase{"TopEdgeIn", TopEdge, 7, 20, {L, T + 20, R, B}},
                    DragCase{"Caption", Caption, 30, -20, {L + 30, T - 20, R + 30, B - 20}},
                    // Far past the other edge: stopped at the minimum, the far edge staying.
                    DragCase{"LeftEdgeToTheMinimum", LeftEdge, 1000, 0, {L, T, R, B}, AtMinimum::Left},
                    DragCase{"TopEdgeToTheMinimum", TopEdge, 0, 1000, {L, T, R, B}, AtMinimum::Top},
                    DragCase{"BottomEdgeToTheMinimum", BottomEdge, 0, -1000, {L, T, R, B}, AtMinimum::Bottom}),
    [](const testing::TestParamInfo<DragCase>& i) { return i.param.name; });

// Escape while the button is still held puts the window back as it was.
TEST(Frame, EscapeDuringADragUndoesIt) {
  using Kind = screen::InputEvent::Kind;
  auto event = [](Kind kind, Point at, WORD vk, DWORD time) {
    screen::InputEvent e;
    e.kind = kind;
    e.x = at.x;
    e.y = at.y;
    e.vk = vk;
    e.time = time;
    return e;
  };
  const Point from = BottomRight(), to{from.x + 30, from.y + 20};
  harness::BatchedInput input({{event(Kind::MouseMove, from, 0, 1000)},
                               {event(Kind::ButtonDown, from, 0, 1010)},
                               {event(Kind::MouseMove, to, 0, 1020)},
                               {event(Kind::KeyDown, to, VK_ESCAPE, 1030)},
                               {event(Kind::KeyUp, to, VK_ESCAPE, 1040)},
                               {event(Kind::ButtonUp, to, 0, 1050)}});
  Session s;
  s.prepare = [&](HWND) { harness::CurrentScreen().setInputSource(&input); };
  RunSession(s, "");
  ASSERT_GE(s.sizes.size(), 2u);
  const RECT& first = s.sizes.front();
  const int frameW = 2 * Border(), frameH = 2 * Border() + CaptionHeight() + MenuBarHeight();
  EXPECT_EQ(first.right, kWidth + 30 - frameW);  // it followed the pointer
  EXPECT_EQ(first.bottom, kHeight + 20 - frameH);
  EXPECT_EQ(s.sizes.back().right, kWidth - frameW);  // and went back
  EXPECT_EQ(s.sizes.back().bottom, kHeight - frameH);
}

TEST(Frame, ActiveAndInactiveCaptionsDiffer) {
  // Two windows side by side; the caption's colour is read just right of the system box.
  std::vector<gdi::Pixel> seen;
  Session s;
  HWND other = 0;
  auto captionPixel = [](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return harness::PixelAt(r.left + Border() + CaptionHeight() + 2, r.top + Border() + 2);
  };
  s.prepare = [&](HWND h) {
    MoveWindow(h, 10, 10, 300, 200, FALSE);
    other = CreateWindow("TestWindow", "Other", kStyle, 320, 10, 300, 200, 0, 0, 1, nullptr);
    ShowWindow(other, SW_SHOWNORMAL);
  };
  s.look = [&](HWND h) {
    seen.push_back(captionPixel(h));
    seen.push_back(captionPixel(other));
  };
  // The main window is shown last, so it starts active; a click on the other's caption
  // activates that one.
  RunSession(s, kLookLine + "mouse 470 20\n" + kLookLine);
  ASSERT_EQ(s.run.exitCode, 0) << s.run.err;
  const gdi::Pixel active = gdi::RgbOf(gdi::PixelFromColorRef(examine::CaptionColor(true)));
  const gdi::Pixel inactive = gdi::RgbOf(gdi::PixelFromColorRef(examine::CaptionColor(false)));
  ASSERT_NE(active, inactive);
  EXPECT_EQ(seen, (std::vector<gdi::Pixel>{active, inactive, inactive, active}));
}

}  // namespace
