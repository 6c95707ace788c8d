// FormatRealG and the whole measurement line, each beside references, over the same
// million binary32 values of realistic magnitudes: client sizes 0..32767 converted
// into all three units with the metrics of common displays.
//
// References:
//   BM_ToChars   the same text built with std::to_chars: "%.3f" or "%.3E" by the
//                magnitude (std::chars_format::fixed or scientific, precision 3), then
//                the fraction's zeros trimmed and the exponent widened to three
//                digits. Timed over the values whose text then equals ours (the others
//                are exact halves at the last digit, which std::to_chars rounds to
//                even and the program away from zero).
//   BM_Fmt       the same with {fmt} ("{:.3f}" / "{:.3E}"), where it is installed.
//   BM_Snprintf  glibc's snprintf("%.3G"): C's rules, a different text (three
//                significant digits, two-digit exponent), shown for scale only.
// The lines: BM_ToCharsLine builds "W unit by H unit" with BM_ToChars's numbers and
// copies of the texts; BM_SnprintfLine is snprintf with the same format.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#ifdef TAVRINEL_HAVE_FMT
#include <fmt/compile.h>
#include <fmt/format.h>
#endif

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

const std::vector<double>& AllValues() {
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

// The fraction's zeros, and then a bare point, removed from text[0..n) up to `end`
// (the exponent or the end); returns the new length.
int TrimFraction(char* text, int n, int end) {
  int keep = end;
  while (keep > 0 && text[keep - 1] == '0') --keep;
  if (keep > 0 && text[keep - 1] == '.') --keep;
  if (keep == end) return n;
  std::memmove(text + keep, text + end, static_cast<std::size_t>(n - end));
  return n - (end - keep);
}

// The exponent form's "E+04" widened to "E+004"; text[0..n) holds "d.dddE±xx".
int WidenExponent(char* text, int n) {
  char* e = static_cast<char*>(std::memchr(text, 'E', static_cast<std::size_t>(n)));
  const int at = static_cast<int>(e - text);
  const int digits = n - at - 2;
  if (digits < 3) {
    std::memmove(e + 2 + (3 - digits), e + 2, static_cast<std::size_t>(digits));
    std::memset(e + 2, '0', static_cast<std::size_t>(3 - digits));
    n += 3 - digits;
  }
  return TrimFraction(text, n, at);
}

// The program's "%.3G" text by the standard library's exact conversions.
inline int ToCharsRealG(double v, char* out) {
  const double a = std::fabs(v);
  if (a == 0) {
    out[0] = '0';
    return 1;
  }
  if (a >= 0.0001 && a < 10000) {
    const int n = static_cast<int>(std::to_chars(out, out + 24, v, std::chars_format::fixed, 3).ptr - out);
    return TrimFraction(out, n, n);
  }
  char* end = std::to_chars(out, out + 24, v, std::chars_format::scientific, 3).ptr;
  for (char* p = out; p != end; ++p)
    if (*p == 'e') *p = 'E';
  return WidenExponent(out, static_cast<int>(end - out));
}

#ifdef TAVRINEL_HAVE_FMT
inline int FmtRealG(double v, char* out) {
  const double a = std::fabs(v);
  if (a == 0) {
    out[0] = '0';
    return 1;
  }
  if (a >= 0.0001 && a < 10000) {
    const int n = static_cast<int>(fmt::format_to(out, FMT_COMPILE("{:.3f}"), v) - out);
    return TrimFraction(out, n, n);
  }
  const int n = static_cast<int>(fmt::format_to(out, FMT_COMPILE("{:.3E}"), v) - out);
  return WidenExponent(out, n);
}
#endif

// The values whose text by std::to_chars equals ours, in the same order.
const std::vector<double>& EqualTextValues() {
  static const std::vector<double> values = [] {
    std::vector<double> v;
    for (double x : AllValues()) {
      char ours[32], theirs[32];
      const int n = FormatRealG(x, 3, true, ours, sizeof ours);
      const int m = ToCharsRealG(x, theirs);
      if (n == m && std::memcmp(ours, theirs, static_cast<std::size_t>(n)) == 0) v.push_back(x);
    }
    return v;
  }();
  return values;
}

void PerValue(benchmark::State& state, std::size_t count) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  // Shown in seconds with an SI prefix: "25n" is 25 ns per value.
  state.counters["per_value"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["values"] = static_cast<double>(count);
}

void BM_FormatRealG(benchmark::State& state) {
  const std::vector<double>& values = EqualTextValues();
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

void BM_ToChars(benchmark::State& state) {
  const std::vector<double>& values = EqualTextValues();
  char buf[32];
  for (auto _ : state) {
    for (double v : values) {
      ToCharsRealG(v, buf);
      benchmark::DoNotOptimize(buf);
    }
  }
  PerValue(state, values.size());
}
BENCHMARK(BM_ToChars)->Unit(benchmark::kMillisecond);

#ifdef TAVRINEL_HAVE_FMT
void BM_Fmt(benchmark::State& state) {
  const std::vector<double>& values = EqualTextValues();
  char buf[32];
  for (auto _ : state) {
    for (double v : values) {
      FmtRealG(v, buf);
      benchmark::DoNotOptimize(buf);
    }
  }
  PerValue(state, values.size());
}
BENCHMARK(BM_Fmt)->Unit(benchmark::kMillisecond);
#endif

void BM_Snprintf(benchmark::State& state) {
  const std::vector<double>& values = EqualTextValues();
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

// The whole measurement line, two values each.
void BM_FormatPrintLine(benchmark::State& state) {
  const std::vector<double>& values = EqualTextValues();
  char buf[60];
  for (auto _ : state) {
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      FormatPrint(buf, sizeof buf, "%.3G %s by %.3G %s", values[i], "millimeters", values[i + 1], "millimeters");
      benchmark::DoNotOptimize(buf);
    }
  }
  PerValue(state, values.size() / 2);
}
BENCHMARK(BM_FormatPrintLine)->Unit(benchmark::kMillisecond);

inline char* Append(char* out, const char* text) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

void BM_ToCharsLine(benchmark::State& state) {
  const std::vector<double>& values = EqualTextValues();
  char buf[80];
  const char* unit = "millimeters";
  for (auto _ : state) {
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      char* p = buf;
      p += ToCharsRealG(values[i], p);
      *p++ = ' ';
      p = Append(p, unit);
      p = Append(p, " by ");
      p += ToCharsRealG(values[i + 1], p);
      *p++ = ' ';
      p = Append(p, unit);
      *p = '\0';
      benchmark::DoNotOptimize(buf);
    }
  }
  PerValue(state, values.size() / 2);
}
BENCHMARK(BM_ToCharsLine)->Unit(benchmark::kMillisecond);

void BM_SnprintfLine(benchmark::State& state) {
  const std::vector<double>& values = EqualTextValues();
  char buf[60];
  for (auto _ : state) {
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      std::snprintf(buf, sizeof buf, "%.3G %s by %.3G %s", values[i], "millimeters", values[i + 1], "millimeters");
      benchmark::DoNotOptimize(buf);
    }
  }
  PerValue(state, values.size() / 2);
}
BENCHMARK(BM_SnprintfLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
