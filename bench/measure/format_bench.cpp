// FormatRealG against glibc's snprintf("%.3G") over the same million binary32 values
// of realistic magnitudes: client sizes 0..32767 converted into all three units with
// the metrics of common displays. The texts differ (the program's rules are its
// own); the comparison is of the time per value.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "measure/convert.h"
#include "measure/format.h"

namespace {

struct Metrics {
  int horzSize, horzRes, vertSize, vertRes;
};

constexpr Metrics kDisplays[] = {
    {208, 640, 156, 480},   {240, 640, 175, 350},   {320, 1024, 240, 768},
    {344, 1920, 194, 1080}, {527, 2560, 296, 1440}, {597, 3840, 336, 2160},
};

constexpr std::size_t kValues = 1000000;

const std::vector<double>& Values() {
  static const std::vector<double> values = [] {
    std::vector<double> v;
    const uint16_t units[] = {UNIT_PIXELS, UNIT_MILLIMETERS, UNIT_INCHES};
    for (const Metrics& m : kDisplays) {
      for (uint16_t unit : units) {
        for (int size = 0; size <= 32767; ++size) {
          DisplayState s{};
          s.currentUnits = unit;
          s.clientWidth = static_cast<int16_t>(size);
          s.clientHeight = static_cast<int16_t>(size);
          s.deviceHorzSize = static_cast<int16_t>(m.horzSize);
          s.deviceHorzRes = static_cast<int16_t>(m.horzRes);
          s.deviceVertSize = static_cast<int16_t>(m.vertSize);
          s.deviceVertRes = static_cast<int16_t>(m.vertRes);
          const UnitSize u = ConvertClientSize(s);
          v.push_back(static_cast<double>(u.width));
          v.push_back(static_cast<double>(u.height));
        }
      }
    }
    std::mt19937_64 rng(20240531);
    std::shuffle(v.begin(), v.end(), rng);
    v.resize(kValues);
    return v;
  }();
  return values;
}

void PerValue(benchmark::State& state, std::size_t count) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  // Shown in seconds with an SI prefix: "25n" is 25 ns per value.
  state.counters["per_value"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FormatRealG(benchmark::State& state) {
  const std::vector<double>& values = Values();
  char buf[16];
  for (auto _ : state) {
    for (double v : values) {
      FormatRealG(v, 3, true, buf, sizeof buf);
      benchmark::DoNotOptimize(buf);
    }
  }
  PerValue(state, values.size());
}
BENCHMARK(BM_FormatRealG)->Unit(benchmark::kMillisecond);

void BM_Snprintf(benchmark::State& state) {
  const std::vector<double>& values = Values();
  char buf[16];
  for (auto _ : state) {
    for (double v : values) {
      std::snprintf(buf, sizeof buf, "%.3G", v);
      benchmark::DoNotOptimize(buf);
    }
  }
  PerValue(state, values.size());
}
BENCHMARK(BM_Snprintf)->Unit(benchmark::kMillisecond);

void BM_ToDecimalDigits(benchmark::State& state) {
  const std::vector<double>& values = Values();
  for (auto _ : state) {
    for (double v : values) {
      DecimalDigits d = ToDecimalDigits(v);
      benchmark::DoNotOptimize(d);
    }
  }
  PerValue(state, values.size());
}
BENCHMARK(BM_ToDecimalDigits)->Unit(benchmark::kMillisecond);

// The whole measurement line, two values each.
void BM_FormatPrintLine(benchmark::State& state) {
  const std::vector<double>& values = Values();
  char buf[60];
  for (auto _ : state) {
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      FormatPrint(buf, sizeof buf, "%.3G %s by %.3G %s", values[i], "millimeters", values[i + 1], "millimeters");
      benchmark::DoNotOptimize(buf);
    }
  }
  PerValue(state, values.size());
}
BENCHMARK(BM_FormatPrintLine)->Unit(benchmark::kMillisecond);

void BM_SnprintfLine(benchmark::State& state) {
  const std::vector<double>& values = Values();
  char buf[60];
  for (auto _ : state) {
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      std::snprintf(buf, sizeof buf, "%.3G %s by %.3G %s", values[i], "millimeters", values[i + 1], "millimeters");
      benchmark::DoNotOptimize(buf);
    }
  }
  PerValue(state, values.size());
}
BENCHMARK(BM_SnprintfLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
