// The X11 screen on its own, in this process, against an Xvfb server of the test's own:
// the metrics it reports, the pixels it sends, and what it makes of the host's events.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/screen/x11/x11_screen.h"
#include "tests/x11/x11_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace x11test {
namespace {

using Kind = screen::InputEvent::Kind;

class X11ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!xvfb_.start(why)) GTEST_SKIP() << why;
    dpy_ = xvfb_.connection();
    Open(true);
  }

  void Open(bool sharedMemory) {
    std::string error;
    x11_ = screen::X11Screen::Open(xvfb_.display().c_str(), error, sharedMemory);
    ASSERT_TRUE(x11_) << error;
  }

  // A shown window of ours, 120 by 90 at (10, 20), its surface filled with `color`.
  void Show(HWND hwnd, gdi::Pixel color) {
    surface_ = std::make_unique<gdi::Surface>();
    surface_->memory = x11_->pixelMemory();
    surface_->setArea({0, 0, 120, 90}, color);
    screen::TopLevel t;
    t.hwnd = hwnd;
    t.rect = {10, 20, 130, 110};
    t.visible = true;
    t.title = "Test";
    t.surface = surface_.get();
    x11_->windowChanged(t);
    ASSERT_TRUE(Next(Kind::Exposed).kind == Kind::Exposed) << "never exposed";
  }

  // The next event of this kind within a second (others are passed over).
  screen::InputEvent Next(Kind kind, std::vector<screen::InputEvent>* seen = nullptr) {
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
      screen::InputEvent e;
      while (x11_->pollInput(e)) {
        if (seen) seen->push_back(e);
        if (e.kind == kind) return e;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
  }

  // The pixel once it is `want`, or as it is after a second.
  gdi::Pixel ScreenPixel(int x, int y, gdi::Pixel want) {
    screen::InputEvent ignored;
    x11_->pollInput(ignored);  // sends what the screen has buffered
    gdi::Pixel p = 0;
    for (int i = 0; i < 100; ++i) {
      XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, 1, 1, AllPlanes, ZPixmap);
      p = XGetPixel(img, 0, 0) & 0xFFFFFF;
      XDestroyImage(img);
      if (p == want) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return p;
  }

  Xvfb xvfb_;
  Display* dpy_ = nullptr;
  std::unique_ptr<screen::X11Screen> x11_;
  std::unique_ptr<gdi::Surface> surface_;
};

// Xvfb's RandR output reports no millimetres, so the screen's own serve: those that
// -dpi 96 gives 800 by 600 pixels.
TEST_F(X11ScreenTest, MetricsAreTheScreensWhereTheMonitorHasNoSize) {
  screen::Metrics m = x11_->metricsAt({10, 20, 610, 470});
  EXPECT_EQ(m.widthPixels, 800);
  EXPECT_EQ(m.heightPixels, 600);
  EXPECT_NEAR(m.widthMm, 800 * 25.4 / 96, 1);
  EXPECT_NEAR(m.heightMm, 600 * 25.4 / 96, 1);
  EXPECT_EQ(m.widthMm, DisplayWidthMM(dpy_, 0));
  EXPECT_EQ(m.heightMm, DisplayHeightMM(dpy_, 0));
}

// Only the part that changed goes to the server, through shared memory and without,
// whether the surface keeps it as a solid colour (sent as a fill) or in memory.
TEST_F(X11ScreenTest, PresentSendsTheDirtyPartOnly) {
  for (bool sharedMemory : {true, false}) {
    for (bool solid : {true, false}) {
      SCOPED_TRACE(testing::Message() << (sharedMemory ? "MIT-SHM" : "XPutImage") << (solid ? ", solid" : ", in memory"));
      Open(sharedMemory);
      EXPECT_EQ(x11_->usesSharedMemory(), sharedMemory);
      Show(1, 0xFF0000);
      EXPECT_EQ(surface_->memory != nullptr, sharedMemory) << "the surface's pixels are not shared with the server";
      x11_->present(1, *surface_, surface_->area);
      if (solid) {
        surface_->fill(surface_->area, 0x0000FF);
      } else {
        surface_->materialize(surface_->area);
        for (int y = 0; y < surface_->area.height(); ++y)
          for (int x = 0; x < surface_->area.width(); ++x) *surface_->pixel(x, y) = 0x0000FF;
      }
      x11_->present(1, *surface_, {40, 30, 50, 40});
      EXPECT_EQ(ScreenPixel(10 + 45, 20 + 35, 0x0000FF), 0x0000FFu);
      EXPECT_EQ(ScreenPixel(10 + 5, 20 + 5, 0xFF0000), 0xFF0000u);
      EXPECT_EQ(ScreenPixel(10 + 55, 20 + 35, 0xFF0000), 0xFF0000u);
      x11_->windowDestroyed(1);
    }
  }
}

// Where the server cannot read our shared memory the pixels go by XPutImage: a server
// without MIT-SHM is never asked to, and one in another IPC namespace, which offers it
// but cannot see our segments, refuses the first one, whose picture then goes again as
// an image, as every later one does.
TEST_F(X11ScreenTest, WithoutTheServersSharedMemoryThePictureStillShows) {
  struct Case {
    const char* name;
    std::vector<std::string> launcher, arguments;
    bool offered;
  };
  const Case cases[] = {{"no MIT-SHM", {}, {"-extension", "MIT-SHM"}, false},
                        {"another IPC namespace", {"unshare", "--ipc"}, {}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surface_.reset();
    x11_.reset();
    xvfb_.stop();
    std::string why;
    if (!xvfb_.start(why, c.launcher, c.arguments)) GTEST_SKIP() << why;
    dpy_ = xvfb_.connection();
    Open(true);
    EXPECT_EQ(x11_->usesSharedMemory(), c.offered);
    Show(1, 0xFF0000);
    EXPECT_EQ(surface_->memory != nullptr, c.offered);
    auto paint = [&](const gdi::Rect& r, gdi::Pixel color) {
      surface_->materialize(r);
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) *surface_->pixel(x, y) = color;
      x11_->present(1, *surface_, r);
    };
    paint(surface_->area, 0x00FF00);
    EXPECT_EQ(ScreenPixel(10 + 60, 20 + 45, 0x00FF00), 0x00FF00u);
    EXPECT_FALSE(x11_->usesSharedMemory());
    paint({40, 30, 50, 40}, 0x0000FF);
    EXPECT_EQ(ScreenPixel(10 + 45, 20 + 35, 0x0000FF), 0x0000FFu);
    EXPECT_EQ(ScreenPixel(10 + 5, 20 + 5, 0x00FF00), 0x00FF00u);
    x11_->windowDestroyed(1);
  }
}

// A fill of the colour the window already shows there is not sent again; once another
// window has covered that part, the server has lost it, and the same picture brings
// the colour back.
TEST_F(X11ScreenTest, AColourLostUnderAnotherWindowIsFilledAgain) {
  Show(1, 0xFF0000);
  x11_->present(1, *surface_, surface_->area);
  ASSERT_EQ(ScreenPixel(70, 65, 0xFF0000), 0xFF0000u);
  x11_->present(1, *surface_, surface_->area);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = BlackPixel(dpy_, 0);
  ::Window cover = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 40, 40, 60, 50, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(dpy_, cover);
  XSync(dpy_, False);
  ASSERT_EQ(ScreenPixel(70, 65, 0x000000), 0x000000u);
  XDestroyWindow(dpy_, cover);
  XSync(dpy_, False);
  EXPECT_EQ(Next(Kind::Exposed).kind, Kind::Exposed);
  x11_->present(1, *surface_, surface_->area);
  EXPECT_EQ(ScreenPixel(70, 65, 0xFF0000), 0xFF0000u);
  x11_->windowDestroyed(1);
}

// A picture sent right behind the map request covers the map's exposure: no repaint is
// asked for. An exposure after the picture still is.
TEST_F(X11ScreenTest, OnlyExposuresAfterTheLastPictureAskForARepaint) {
  Show(1, 0x00FF00);
  screen::TopLevel t;
  t.hwnd = 1;
  t.rect = {10, 20, 130, 110};
  t.title = "Test";
  t.surface = surface_.get();
  t.visible = false;
  x11_->windowChanged(t);
  t.visible = true;
  x11_->windowChanged(t);
  x11_->present(1, *surface_, surface_->area);
  EXPECT_NE(Next(Kind::Exposed).kind, Kind::Exposed) << "the map's exposure asked for a repaint";
  EXPECT_EQ(ScreenPixel(10 + 60, 20 + 45, 0x00FF00), 0x00FF00u);

  XClearArea(dpy_, x11_->xWindowOf(1), 5, 5, 20, 10, True);
  XFlush(dpy_);
  screen::InputEvent e = Next(Kind::Exposed);
  EXPECT_EQ(e.kind, Kind::Exposed);
  EXPECT_EQ(e.area, (gdi::Rect{5, 5, 25, 15}));
}

// The pointer's first move over a window of ours gives it the arrow, in place of the
// root window's cursor (Xvfb's X). With no cursor theme to be found, the server's own.
TEST_F(X11ScreenTest, ThePointerOverOurWindowIsAnArrow) {
  setenv("XCURSOR_PATH", "/nonexistent", 1);
  int event = 0, error = 0;
  if (!XFixesQueryExtension(dpy_, &event, &error)) GTEST_SKIP() << "no XFIXES to read the cursor with";
  auto cursorImage = [&] {
    XFixesCursorImage* c = XFixesGetCursorImage(dpy_);
    std::vector<unsigned long> image{c->width, c->height};
    image.insert(image.end(), c->pixels, c->pixels + static_cast<size_t>(c->width) * c->height);
    XFree(c);
    return image;
  };
  XWarpPointer(dpy_, 0, DefaultRootWindow(dpy_), 0, 0, 0, 0, 400, 400);
  XSync(dpy_, False);
  std::vector<unsigned long> root = cursorImage();
  Show(1, 0xFFFFFF);
  XWarpPointer(dpy_, 0, DefaultRootWindow(dpy_), 0, 0, 0, 0, 50, 50);
  XSync(dpy_, False);
  EXPECT_EQ(Next(Kind::MouseMove).window, 1);
  std::vector<unsigned long> ours = root;
  for (int i = 0; i < 100 && ours == root; ++i) {
    screen::InputEvent ignored;
    x11_->pollInput(ignored);  // sends what the screen has buffered
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ours = cursorImage();
  }
  EXPECT_NE(ours, root) << "the window shows the root window's cursor";
  EXPECT_GT(ours[0] * ours[1], 0u);
}

// The host's moves and sizes come back as one Configured with the last rectangle, its
// close request as CloseRequest, its keys as virtual keys with their characters.
TEST_F(X11ScreenTest, HostEventsBecomeInput) {
  Show(1, 0xFFFFFF);
  unsigned long id = x11_->xWindowOf(1);
  for (int i = 1; i <= 200; ++i) XMoveResizeWindow(dpy_, id, 30, 40, 100 + i, 80 + i);
  XSync(dpy_, False);
  std::vector<screen::InputEvent> seen;
  screen::InputEvent last;
  for (screen::InputEvent e; (e = Next(Kind::Configured, &seen)).kind == Kind::Configured;) {
    last = e;
    if (e.rect == gdi::Rect{30, 40, 330, 320}) break;
  }
  EXPECT_EQ(last.rect, (gdi::Rect{30, 40, 330, 320}));
  long configured = std::count_if(seen.begin(), seen.end(), [](const auto& e) { return e.kind == Kind::Configured; });
  EXPECT_LT(configured, 10) << "a backlog of sizes";

  SendDeleteWindow(dpy_, id);
  EXPECT_EQ(Next(Kind::CloseRequest).window, 1);

  struct Key {
    const char* keys;
    WORD vk;
    char ch;
    bool shift, alt;
  } keys[] = {{"a", 'A', 'a', false, false},
              {"shift+a", 'A', 'A', true, false},
              {"Return", VK_RETURN, '\r', false, false},
              {"alt+F4", VK_F4, 0, false, true}};
  for (const Key& k : keys) {
    SCOPED_TRACE(k.keys);
    ASSERT_EQ(Xdotool(xvfb_.display(), {"key", "--window", std::to_string(id), k.keys}), 0);
    screen::InputEvent e;
    do e = Next(Kind::KeyDown);
    while (e.kind == Kind::KeyDown && e.vk != k.vk);
    EXPECT_EQ(e.vk, k.vk);
    EXPECT_EQ(e.ch, k.ch);
    EXPECT_EQ(e.shift, k.shift);
    EXPECT_EQ(e.alt, k.alt);
  }
}

}  // namespace
}  // namespace x11test
