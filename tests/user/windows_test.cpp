// Windows, messages and painting on the headless screen.
#include <gtest/gtest.h>

#include <vector>

#include "platform/examine.h"
#include "tests/support/harness.h"
#include "tests/support/message_sequence.h"

namespace {

// The recorder is called before DefWindowProc, so a message is noted ahead of those its default
// handling sends: WM_SIZE and WM_MOVE are heard on the way in, and WM_DESTROY comes after the
// WM_CLOSE that causes it.
TEST(Windows, CreationOrderAndDefaultPlacement) {
  msgseq::Recorder rec;
  rec.only({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_PAINT, WM_CLOSE,
            WM_DESTROY, WM_NCDESTROY});
  RECT client{};
  harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    rec.record(h, m, w, l);
    // While `right` is still 0 no size has been read, so the first WM_SIZE with a width fills
    // `client` and later ones leave it alone.
    if (m == WM_SIZE && client.right == 0) GetClientRect(h, &client);
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
  };
  harness::Run run = harness::RunProgram("", [](HINSTANCE i) { return harness::RunTestWindow(i); });
  EXPECT_EQ(run.exitCode, 0);
  // Made, sized and placed, shown and activated, painted; closed by the runner at the end.
  EXPECT_TRUE(msgseq::Matches(rec.heard(), {{"TestWindow", WM_NCCREATE},
                                            {"TestWindow", WM_CREATE},
                                            {"TestWindow", WM_SIZE, SIZENORMAL},
                                            {"TestWindow", WM_MOVE},
                                            {"TestWindow", WM_SHOWWINDOW, TRUE},
                                            {"TestWindow", WM_ACTIVATE, 1},
                                            {"TestWindow", WM_SETFOCUS, 0},
                                            {"TestWindow", WM_PAINT},
                                            {"TestWindow", WM_CLOSE},
                                            {"TestWindow", WM_DESTROY},
                                            {"TestWindow", WM_NCDESTROY}}));
  // About three quarters of a 640 by 480 screen.
  EXPECT_GT(client.right, 400);
  // Three quarters of 640 is 480, less what the frame takes from the client; the bounds leave room
  // for that without fixing the frame's width.
  EXPECT_LT(client.right, 500);
}

// Each refused class differs from an acceptable one in a single field, so a refusal can come only
// from the empty name, the null procedure or the name already taken.
TEST(Windows, RegisterClassRefusals) {
  harness::RunProgram("", [](HINSTANCE i) -> SHORT {
    WNDCLASS wc{};
    wc.lpfnWndProc = harness::TESTWNDPROC;
    wc.hInstance = i;
    wc.lpszClassName = "";
    EXPECT_FALSE(RegisterClass(&wc));
    wc.lpszClassName = "One";
    wc.lpfnWndProc = nullptr;
    EXPECT_FALSE(RegisterClass(&wc));
    wc.lpfnWndProc = harness::TESTWNDPROC;
    EXPECT_TRUE(RegisterClass(&wc));
    // Names are compared without regard to case: "ONE" collides with the "One" just registered,
    // which is why that registration has to succeed first.
    wc.lpszClassName = "ONE";
    EXPECT_FALSE(RegisterClass(&wc));
    return 0;
  });
}

TEST(Windows, SizeInvalidatesWholeClientWithRedrawStyles) {
  int paints = 0;
  RECT lastPaint{};
  harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      lastPaint = ps.rcPaint;
      ++paints;
      EndPaint(h, &ps);
      return 0;
    }
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
  };
  harness::Run run =
      harness::RunProgram("size 200 100\n", [](HINSTANCE i) { return harness::RunTestWindow(i); });
  EXPECT_EQ(run.exitCode, 0);
  // One paint for the window being shown and one for the script's resize. The client starts over
  // 400 wide and shrinks to 200, which uncovers nothing new on the right, so a paint of the full
  // 200 by 100 shows that the whole client was invalidated.
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(lastPaint.left, 0);
  EXPECT_EQ(lastPaint.top, 0);
  EXPECT_EQ(lastPaint.right, 200);
  EXPECT_EQ(lastPaint.bottom, 100);
}

// The first paint blacks the client and asks for an erased repaint; what the class's
// white brush does in the second depends on what WM_ERASEBKGND answered.
struct EraseCase {
  LONG result;
  gdi::Pixel after;
};
class EraseBackground : public testing::TestWithParam<EraseCase> {};

TEST_P(EraseBackground, ResultDecidesTheBrushFill) {
  const EraseCase& c = GetParam();
  int paints = 0;
  // Neither black nor white, so a second paint that read no pixel cannot pass for either result.
  gdi::Pixel after = 0x123456;
  harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    if (m == WM_ERASEBKGND) return c.result;
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(h, &ps);
      // PixelAt is given screen coordinates, hence the client's place on the screen. The pixel at
      // 10, 10 lies inside the 50 by 50 square blacked by the first paint, and is read after
      // BeginPaint has had its chance to erase.
      gdi::Rect client = examine::Describe(h)->clientOnScreen;
      if (++paints == 1) PatBlt(hdc, 0, 0, 50, 50, BLACKNESS);
      else if (paints == 2) after = harness::PixelAt(client.left + 10, client.top + 10);
      EndPaint(h, &ps);
      // Asked for after EndPaint, so that the new request outlives the current paint, and only the
      // first time, or the window would repaint without end.
      if (paints == 1) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
  };
  harness::Run run = harness::RunProgram("", [](HINSTANCE i) { return harness::RunTestWindow(i); });
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_GE(paints, 2);
  EXPECT_EQ(after, c.after);
}

INSTANTIATE_TEST_SUITE_P(Windows, EraseBackground,
                         testing::Values(EraseCase{0, 0xFFFFFF},  // not erased by the window: the brush fills
                                         EraseCase{1, 0x000000}),  // erased by it: the pixels are left alone
                         [](const testing::TestParamInfo<EraseCase>& i) {
                           return i.param.result ? "ErasedByTheWindow" : "LeftToTheBrush";
                         });

// With no window given, the messages go to the task's own queue. GetMessage answers 0 for the quit
// message, so the loop ends without adding it to `order`, and `msg.wParam` then holds the 7.
TEST(Windows, PostedMessagesAndQuit) {
  std::vector<WORD> order;
  harness::RunProgram("", [&](HINSTANCE) -> SHORT {
    PostMessage(0, WM_USER + 1, 0, 0);
    PostMessage(0, WM_USER + 2, 0, 0);
    PostQuitMessage(7);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) order.push_back(msg.message);
    return static_cast<SHORT>(msg.wParam);
  });
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], WM_USER + 1);
  EXPECT_EQ(order[1], WM_USER + 2);
}

TEST(Windows, HugeClientKeepsMemoryToTheScreen) {
  // A 32767 by 32767 client would be 4 GB of pixels; only what can be seen on the
  // screen has any.
  RECT client{};
  gdi::Rect surface;
  harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(h, &ps);
      GetClientRect(h, &client);
      PatBlt(hdc, 0, 0, client.right, client.bottom, BLACKNESS);
      EndPaint(h, &ps);
      // Read after the drawing, so a surface that grew to take the oversized PatBlt would be
      // caught here.
      if (std::optional<examine::WindowInfo> window = examine::Describe(h)) surface = window->surfaceArea;
      return 0;
    }
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
  };
  harness::Run run = harness::RunProgram("size 32767 32767\n", [](HINSTANCE i) { return harness::RunTestWindow(i); });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(client.right, 32767);
  EXPECT_EQ(client.bottom, 32767);
  // An empty area would meet both upper bounds, so the width must also be above 0.
  EXPECT_GT(surface.width(), 0);
  EXPECT_LE(surface.width(), 640);
  EXPECT_LE(surface.height(), 480);
}

}  // namespace
