// Any double, precision and buffer size into FormatRealG and FormatPrint: the text
// must be zero-terminated, stay inside the buffer (AddressSanitizer watches the
// exact-size heap buffer), be the full text cut to the buffer, and read back as a
// decimal number within the rounding of its shown digits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_target.h"
#include "measure/format.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

uint64_t Take(Input& in, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    v = v << 8 | (in.pos < in.size ? in.data[in.pos++] : 0);
  }
  return v;
}

double TakeDouble(Input& in) {
  const uint64_t bits = Take(in, 8);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

[[noreturn]] void Fail(const char* what, double v, int precision, const std::string& text) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  __builtin_printf("FAIL %s: bits 0x%016llx precision %d text \"%s\"\n", what, static_cast<unsigned long long>(bits),
                   precision, text.c_str());
  std::abort();
}

// The whole text, from a buffer that is surely large enough.
std::string Full(double v, int precision, bool capital) {
  char buf[2048];
  const int n = FormatRealG(v, precision, capital, buf, sizeof buf);
  if (n < 0 || static_cast<size_t>(n) != std::strlen(buf)) {
    Fail("count", v, precision, buf);
  }
  return std::string(buf, static_cast<size_t>(n));
}

void CheckText(double v, int precision, bool capital, const std::string& text) {
  const int p = precision < 0 ? 0 : precision;
  if (std::isnan(v)) {
    if (text != (capital ? "NAN" : "nan")) Fail("nan", v, precision, text);
    return;
  }
  if (std::isinf(v)) {
    if (text != (v < 0 ? (capital ? "-INF" : "-inf") : (capital ? "INF" : "inf"))) Fail("inf", v, precision, text);
    return;
  }
  if (!std::isnormal(v)) {
    if (text != "0") Fail("zero", v, precision, text);
    return;
  }
  if ((text[0] == '-') != std::signbit(v)) Fail("sign", v, precision, text);
  const DecimalDigits d = ToDecimalDigits(v);
  const int m = d.decimalExponent - 1;
  const bool exponentForm = m < -4 || m > p;
  const size_t letter = text.find(capital ? 'E' : 'e');
  if ((letter != std::string::npos) != exponentForm) Fail("form", v, precision, text);
  if (exponentForm) {
    // sign, then three exponent digits at the end
    if (letter + 5 != text.size() || (text[letter + 1] != '+' && text[letter + 1] != '-')) {
      Fail("exponent", v, precision, text);
    }
  }
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'E' || c == 'e')) {
      Fail("character", v, precision, text);
    }
  }
  if (text.find('.') != std::string::npos) {
    const size_t end = exponentForm ? letter : text.size();
    if (text[end - 1] == '0' || text[end - 1] == '.') Fail("trailing zero", v, precision, text);
  }
  // Read back: within half a unit of the last place shown, plus the rounding to 16
  // digits that comes first.
  char* parsedEnd = nullptr;
  const long double parsed = std::strtold(text.c_str(), &parsedEnd);
  if (parsedEnd != text.c_str() + text.size()) Fail("parse", v, precision, text);
  const long double value = v;
  const long double magnitude = std::fabs(value);
  const int shownPlaces = p > 400 ? 400 : p;
  const long double half = 0.5L * std::pow(10.0L, -shownPlaces);
  const long double tolerance = exponentForm ? magnitude * (half * 1.0001L + 1e-15L) : half * 1.0001L + magnitude * 1e-15L;
  if (std::fabs(parsed - value) > tolerance) Fail("value", v, precision, text);
}

void CheckCut(const std::string& full, const char* got, int n, size_t size, const char* what, double v, int precision) {
  const size_t expected = size == 0 ? 0 : (full.size() < size ? full.size() : size - 1);
  if (n < 0 || static_cast<size_t>(n) != expected) Fail(what, v, precision, full);
  if (size > 0 && (std::memcmp(got, full.data(), expected) != 0 || got[expected] != '\0')) {
    Fail(what, v, precision, full);
  }
}

int TakePrecision(Input& in) {
  const uint8_t b = static_cast<uint8_t>(Take(in, 1));
  if (b >= 250) {
    return b == 255 ? -1 : (b - 249) * 1000000;  // clamped far precisions, and a negative one
  }
  return b % 40;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size, 0};
  const double v = TakeDouble(in);
  const double w = TakeDouble(in);
  const size_t bufferSize = static_cast<size_t>(Take(in, 2) % 512);
  const int precision = TakePrecision(in);
  const bool capital = (Take(in, 1) & 1) != 0;

  const std::string full = Full(v, precision, capital);
  CheckText(v, precision, capital, full);

  // Exactly bufferSize bytes on the heap: any write past them is caught.
  char* buf = new char[bufferSize];
  int n = FormatRealG(v, precision, capital, buf, bufferSize);
  CheckCut(full, buf, n, bufferSize, "cut", v, precision);

  // The measurement line, and the same with the fuzzed precision.
  const char* unit = (Take(in, 1) & 1) != 0 ? "millimeters" : "inches";
  std::string line = Full(v, 3, true) + " " + unit + " by " + Full(w, 3, true) + " " + unit;
  n = FormatPrint(buf, bufferSize, "%.3G %s by %.3G %s", v, unit, w, unit);
  CheckCut(line, buf, n, bufferSize, "line", v, 3);

  const int p = precision < 0 ? 0 : (precision > 99999 ? 99999 : precision);
  const std::string format = "[%." + std::to_string(p) + (capital ? "G" : "g") + "%%%s]";
  line = "[" + Full(v, p, capital) + "%" + unit + "]";
  n = FormatPrint(buf, bufferSize, format.c_str(), v, unit);
  CheckCut(line, buf, n, bufferSize, "print", v, p);

  delete[] buf;
  return 0;
}
