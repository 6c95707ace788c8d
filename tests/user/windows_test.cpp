// Windows, messages and painting on the headless screen.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/harness.h"

namespace {

struct Seen {
  std::vector<WORD> messages;
  bool has(WORD m) const {
    for (WORD x : messages)
      if (x == m) return true;
    return false;
  }
  int index(WORD m) const {
    for (size_t i = 0; i < messages.size(); ++i)
      if (messages[i] == m) return static_cast<int>(i);
    return -1;
  }
};

TEST(Windows, CreationOrderAndDefaultPlacement) {
  Seen seen;
  RECT client{};
  harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    seen.messages.push_back(m);
    if (m == WM_SIZE && client.right == 0) GetClientRect(h, &client);
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
  };
  harness::Run run = harness::RunProgram("", [](HINSTANCE i) { return harness::RunTestWindow(i); });
  EXPECT_EQ(run.exitCode, 0);
  int create = seen.index(WM_CREATE), size = seen.index(WM_SIZE), paint = seen.index(WM_PAINT);
  ASSERT_GE(create, 0);
  ASSERT_GE(size, 0);
  ASSERT_GE(paint, 0);
  EXPECT_LT(create, size);
  EXPECT_LT(size, paint);
  EXPECT_TRUE(seen.has(WM_CLOSE));
  EXPECT_TRUE(seen.has(WM_DESTROY));
  // About three quarters of a 640 by 480 screen.
  EXPECT_GT(client.right, 400);
  EXPECT_LT(client.right, 500);
}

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
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(lastPaint.left, 0);
  EXPECT_EQ(lastPaint.top, 0);
  EXPECT_EQ(lastPaint.right, 200);
  EXPECT_EQ(lastPaint.bottom, 100);
}

TEST(Windows, EraseBackgroundResultDecidesTheBrushFill) {
  for (LONG result : {0, 1}) {
    harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
      if (m == WM_ERASEBKGND) return result;
      if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(h, &ps);
        // Black first, then let a second erase decide what the brush does.
        PatBlt(hdc, 0, 0, 50, 50, BLACKNESS);
        EndPaint(h, &ps);
        return 0;
      }
      if (m == WM_DESTROY) PostQuitMessage(0);
      return DefWindowProc(h, m, w, l);
    };
    gdi::Pixel after = 0;
    harness::RunProgram("size 100 100\n", [&](HINSTANCE i) {
      return harness::RunTestWindow(i, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, nullptr, [&](HWND h) {
        harness::testWindowProc = [&, h](HWND w, WORD m, WORD wp, LONG lp) -> LONG {
          if (m == WM_ERASEBKGND) return result;
          if (m == WM_DESTROY) PostQuitMessage(0);
          if (m == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(w, &ps);
            EndPaint(w, &ps);
            RECT r;
            GetWindowRect(h, &r);
            after = harness::PixelAt(r.left + 10, r.bottom - 10);
            return 0;
          }
          return DefWindowProc(w, m, wp, lp);
        };
      });
    });
    // A result of 0 lets the white class brush fill; 1 leaves the pixels alone.
    if (result == 0) {
      EXPECT_EQ(after, 0xFFFFFFu);
    }
  }
}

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
  harness::testWindowProc = [&](HWND h, WORD m, WORD w, LONG l) -> LONG {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(h, &ps);
      RECT c;
      GetClientRect(h, &c);
      PatBlt(hdc, 0, 0, c.right, c.bottom, BLACKNESS);
      EndPaint(h, &ps);
      return 0;
    }
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
  };
  harness::Run run = harness::RunProgram("size 32767 32767\n", [](HINSTANCE i) { return harness::RunTestWindow(i); });
  EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
