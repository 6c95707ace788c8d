// FormatRealG and ToDecimalDigits against an independent model of the text, over a
// fixed sample of more than ten million binary32 values: every exponent, and the
// neighbours of the halves at the third decimal, of the form switches at 0.0001,
// 0.0005, 10000 and 99995, of the carries and of the halves at the fourth
// significant digit in exponent form.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "measure/format.h"
#include "tests/measure/reference_format.h"

namespace {

std::string Model(double v) {
  char buf[64];
  ReferenceFormatG(std::bit_cast<uint32_t>(static_cast<float>(v)), 3, buf);
  return buf;
}

// The model itself writes the program's texts.
TEST(FormatReference, WritesTheKnownTexts) {
  EXPECT_EQ(Model(0), "0");
  EXPECT_EQ(Model(-0.0), "0");
  EXPECT_EQ(Model(-1023.0625), "-1023.063");
  EXPECT_EQ(Model(999.99951171875), "1000");
  EXPECT_EQ(Model(9999.9990234375), "9999.999");
  EXPECT_EQ(Model(10005), "1.001E+004");
  EXPECT_EQ(Model(-32768), "-3.277E+004");
  EXPECT_EQ(Model(99995), "1E+005");
  EXPECT_EQ(Model(0.0004999999655410647), "0");
  EXPECT_EQ(Model(0.0005000000237487257), "0.001");
  EXPECT_EQ(Model(0.00009999999747378752), "1E-004");
  EXPECT_EQ(Model(1.000000013351432e-10), "1E-010");
  EXPECT_EQ(Model(1.0000000200408773e+20), "1E+020");
}

unsigned Threads() { return std::clamp(std::thread::hardware_concurrency(), 2u, 8u); }

TEST(FormatReference, AgreesOnTheSample) {
  const uint64_t size = SampleSize();
  ASSERT_GE(size, 10000000u);
  EXPECT_EQ(CompareWithReference(SamplePattern, 0, size, 3, Threads()), 0u) << "of " << size << " values";
}

// Other precisions move the form switches and the rounding place; every 64th value of
// the sample is enough to reach each of them.
uint32_t EverySixtyFourth(uint64_t index) { return SamplePattern(index * 64); }

TEST(FormatReference, AgreesOnOtherPrecisions) {
  const uint64_t size = SampleSize() / 64;
  for (int precision : {0, 1, 2, 4, 5, 7, 9, 12, 14, 15, 16, 17, 20}) {
    EXPECT_EQ(CompareWithReference(EverySixtyFourth, 0, size, precision, Threads()), 0u)
        << "precision " << precision;
  }
}

// Doubles with more digits than a binary32 number has, around the bounds where the
// text of a double is decided: halves at the third decimal and at the fourth
// significant digit (where the rounding at the 16th digit comes first), the form
// switches and the ends of the magnitudes that the program's values take. FormatRealG
// and FormatPrint agree with the text that the digit helpers spell out.
TEST(FormatRealG, DoublesAroundTheBoundsAgreeWithTheDigitHelpers) {
  const double centres[] = {
      0.0005,   0.0015,  0.0125,  0.1235, 1.0005, 1.2345,  12.3455,  123.4565, 1023.0625,
      1234.5675, 9999.9985, 9999.9995, 0.001,  0.0001, 0.00009999999999999999, 10000,
      10005,    12345,   99985,   99995,  0x1p-14, 0x1p17,  0x1p-36,  0x1p52,
  };
  int mismatches = 0;
  for (double centre : centres) {
    for (double sign : {1.0, -1.0}) {
      double v = sign * centre;
      for (int i = 0; i < 64; ++i) {
        v = std::nextafter(v, 0.0);
      }
      for (int i = -64; i <= 64; ++i, v = std::nextafter(v, sign * INFINITY)) {
        char want[128], got[32], line[64];
        HelperFormatG(v, 3, want);
        FormatRealG(v, 3, true, got, sizeof got);
        FormatPrint(line, sizeof line, "%.3G", v);
        if (std::strcmp(got, want) != 0 || std::strcmp(line, want) != 0) {
          if (++mismatches <= 5) {
            ADD_FAILURE() << std::hexfloat << v << ": " << got << " / " << line << ", not " << want;
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
