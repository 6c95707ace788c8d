// A surface and a context on it, made directly (no windows), for the GDI tests.
#ifndef TAVRINEL_TESTS_GDI_FIXTURE_H
#define TAVRINEL_TESTS_GDI_FIXTURE_H

#include <gtest/gtest.h>

#include "platform/gdi/dc.h"
#include "platform/gdi/surface.h"

class GdiTest : public testing::Test {
 protected:
  static constexpr gdi::Pixel kBack = 0x336699;
  // A colour no text blending makes. The context's (0,0) lies at (kOx, kOy) of the surface.
  static constexpr int kOx = 8, kOy = 6;

  void SetUp() override {
    surface.setArea({0, 0, 320, 120}, kBack);
    surface.dirty = {};
    hdc = Make(gdi::Region(surface.area), true);
    ASSERT_NE(hdc, 0);
  }
  void TearDown() override {
    for (HDC h : made) gdi::DeleteContext(h);
  }

  HDC Make(const gdi::Region& clip, bool clientArea, HWND window = 7) {
    gdi::DcSetup setup;
    setup.window = window;
    setup.clientArea = clientArea;
    setup.surface = &surface;
    setup.originX = kOx;
    setup.originY = kOy;
    setup.clip = clip;
    setup.caps = {1920, 1080, 508, 286};
    HDC h = gdi::CreateContext(setup);
    made.push_back(h);
    return h;
  }

  // The colour at (x, y) of the context's coordinates (the pixel's unused byte masked).
  gdi::Pixel At(int x, int y) const { return gdi::RgbOf(surface.at(x + kOx, y + kOy)); }

  // Counts the surface's pixels, in context coordinates, inside or outside `r` that
  // differ from `value`.
  int CountNot(gdi::Pixel value, const gdi::Rect& r, bool inside) const {
    int n = 0;
    for (int y = surface.area.top; y < surface.area.bottom; ++y)
      for (int x = surface.area.left; x < surface.area.right; ++x)
        if (r.contains(x - kOx, y - kOy) == inside && !gdi::SameColor(surface.at(x, y), value)) ++n;
    return n;
  }

  gdi::Surface surface;
  HDC hdc = 0;
  std::vector<HDC> made;
};

#endif
