// One paint of a 1920 by 1080 client area, as the main window does it (the whole area
// filled white, then the measurement line centred and broken at blanks), beside a plain
// memset of the same pixels:
//   BM_Paint       the paint with every pixel brought into memory, as a screen that
//                  reads the pixels pays for it (headless, Wayland): at most 1.1 times
//                  BM_Memset
//   BM_PaintSolid  the paint alone, the background kept as a solid rectangle, as the
//                  X11 screen takes it (it has the server fill the background)
//   BM_Memset      a memset of the client's pixels
//   BM_Resize600   a 600 by 450 client sized by turns to 592 by 442 and back, and
//                  repainted as above with the background kept solid: the window
//                  system's part of one resize on the X11 screen, without the frame
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/surface.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

void BM_Memset(benchmark::State& state) {
  gdi::Surface surface;
  surface.setArea({0, 0, kWidth, kHeight});
  for (auto _ : state) {
    std::memset(surface.pixels.data(), 0xFF, surface.pixels.size() * sizeof(gdi::Pixel));
    benchmark::DoNotOptimize(surface.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_Memset);

void Paint(benchmark::State& state, bool intoMemory) {
  gdi::Surface surface;
  surface.setArea({0, 0, kWidth, kHeight});
  gdi::DcSetup setup;
  setup.window = 1;
  setup.clientArea = true;
  setup.surface = &surface;
  setup.clip = gdi::Region(surface.area);
  const HDC hdc = gdi::CreateContext(setup);
  const char line[] = "640 pixels by 480 pixels";
  for (auto _ : state) {
    PatBlt(hdc, 0, 0, kWidth, kHeight, WHITENESS);
    RECT r{8, 16, kWidth - 8, kHeight - 16};
    DrawText(hdc, line, sizeof line - 1, &r, DT_CENTER | DT_WORDBREAK);
    if (intoMemory) surface.materialize(surface.area);
    benchmark::DoNotOptimize(surface.pixels.data());
    benchmark::ClobberMemory();
  }
  gdi::DeleteContext(hdc);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void BM_Resize600(benchmark::State& state) {
  gdi::Surface surface;
  surface.setArea({0, 0, 600, 450});
  const char line[] = "600 pixels by 450 pixels";
  int i = 0;
  for (auto _ : state) {
    const int less = (i++ & 1) ? 8 : 0;
    const gdi::Rect area{0, 0, 600 - less, 450 - less};
    surface.setArea(area, gdi::kWhitePixel, area);
    gdi::DcSetup setup;
    setup.window = 1;
    setup.clientArea = true;
    setup.surface = &surface;
    setup.clip = gdi::Region(area);
    const HDC hdc = gdi::CreateContext(setup);
    PatBlt(hdc, 0, 0, static_cast<SHORT>(area.width()), static_cast<SHORT>(area.height()), WHITENESS);
    RECT r{8, 16, static_cast<SHORT>(area.width() - 8), static_cast<SHORT>(area.height() - 16)};
    DrawText(hdc, line, sizeof line - 1, &r, DT_CENTER | DT_WORDBREAK);
    gdi::DeleteContext(hdc);
    benchmark::DoNotOptimize(surface.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Resize600);

void BM_Paint(benchmark::State& state) { Paint(state, true); }
BENCHMARK(BM_Paint);

void BM_PaintSolid(benchmark::State& state) { Paint(state, false); }
BENCHMARK(BM_PaintSolid);

}  // namespace
