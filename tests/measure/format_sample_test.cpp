// FormatRealG and ToDecimalDigits against an independent model of the text, over a
// fixed sample of more than ten million binary32 values: every exponent, and the
// neighbours of the halves at the third decimal, of the form switches at 0.0001,
// 0.0005, 10000 and 99995, of the carries and of the halves at the fourth
// significant digit in exponent form.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <thread>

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

}  // namespace
