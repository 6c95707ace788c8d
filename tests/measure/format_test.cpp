// FormatRealG, its digit helpers and FormatPrint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "measure/convert.h"
#include "measure/format.h"

namespace {

std::string G(double v, int precision = 3, bool capital = true) {
  char buf[1024];
  const int n = FormatRealG(v, precision, capital, buf, sizeof buf);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
  return buf;
}

// The double that holds the binary32 number nearest to v.
double F(double v) { return static_cast<double>(static_cast<float>(v)); }

struct TextCase {
  double value;
  const char* text;
};

// What "%.3G" makes of single binary32 values.
TEST(FormatRealG, WritesTheProgramsTexts) {
  const TextCase cases[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {1, "1"},
    {640, "640"},
    {-1, "-1"},
    {1023.5, "1023.5"},
    {1023.0625, "1023.063"},
    {-1023.0625, "-1023.063"},
    {0.0625, "0.063"},
    {0.1875, "0.188"},
    {9999, "9999"},
    {9999.5, "9999.5"},
    {9999.9990234375, "9999.999"},
    {999.99951171875, "1000"},
    {10000, "1E+004"},
    {10005, "1.001E+004"},
    {12345, "1.235E+004"},
    {32767, "3.277E+004"},
    {-32768, "-3.277E+004"},
    {99995, "1E+005"},
    {120000, "1.2E+005"},
    {25.399999618530273, "25.4"},
    {8.188976287841797, "8.189"},
    {6.889763832092285, "6.89"},
    {0.014763779938220978, "0.015"},
    {0.0024999999441206455, "0.002"},
    {0.0005000000237487257, "0.001"},
    {0.0004999999655410647, "0"},
    {0.00010000000474974513, "0"},
    {0.00009999999747378752, "1E-004"},
    {0.00004999999873689376, "5E-005"},
    {1.000000013351432e-10, "1E-010"},
    {1.0000000200408773e+20, "1E+020"},
    // A negative magnitude that rounds to no digit keeps its sign.
    {-0.00010000000474974513, "-0"},
    // The extremes of binary32: the smallest subnormal is a normal double.
    {1.401298464324817e-45, "1.401E-045"},
    {3.4028234663852886e+38, "3.403E+038"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(G(F(c.value)), c.text) << c.value;
  }
}

TEST(FormatRealG, OtherPrecisionsAndTheSmallLetter) {
  EXPECT_EQ(G(F(12345), 6), "12345");
  EXPECT_EQ(G(12.25, 1), "12.3");  // an exact half rounds up
  // The 16 digits come first: the double 12.35 is 12.3499999999999996447..., whose
  // 16 digits are 1235000000000000, and that 5 then rounds up.
  EXPECT_EQ(G(12.35, 1), "12.4");
  EXPECT_EQ(G(125, 1), "1.3E+002");
  EXPECT_EQ(G(5, 0), "5");
  EXPECT_EQ(G(15, 0), "2E+001");
  EXPECT_EQ(G(F(12345), 3, false), "1.235e+004");
  EXPECT_EQ(G(F(0.00004999999873689376), 3, false), "5e-005");
  EXPECT_EQ(G(1.5, -7), G(1.5, 0));
  // Any double: the ends of the normal range and a subnormal.
  EXPECT_EQ(G(std::numeric_limits<double>::max()), "1.798E+308");
  EXPECT_EQ(G(-std::numeric_limits<double>::min()), "-2.225E-308");
  EXPECT_EQ(G(std::numeric_limits<double>::denorm_min()), "0");
  EXPECT_EQ(G(-std::numeric_limits<double>::denorm_min()), "0");
}

TEST(FormatRealG, HugePrecisionsWriteTheFullFixedForm) {
  EXPECT_EQ(G(1.5, 1000), "1.5");
  EXPECT_EQ(G(0.1, 30), "0.1");  // 16 digits: 0.1000000000000000
  EXPECT_EQ(G(1e300, 1000), "1" + std::string(300, '0'));
  EXPECT_EQ(G(1e300, 1000), G(1e300, 320));
  EXPECT_EQ(G(1e300, std::numeric_limits<int>::max()), G(1e300, 320));
  EXPECT_EQ(G(std::numeric_limits<double>::min(), 400), G(std::numeric_limits<double>::min(), 320));
}

TEST(FormatRealG, InfinitiesAndNaNGiveAFixedText) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(G(inf), "INF");
  EXPECT_EQ(G(-inf), "-INF");
  EXPECT_EQ(G(nan), "NAN");
  EXPECT_EQ(G(-nan), "NAN");
  EXPECT_EQ(G(std::numeric_limits<double>::signaling_NaN()), "NAN");
  EXPECT_EQ(G(inf, 3, false), "inf");
  EXPECT_EQ(G(-inf, 3, false), "-inf");
  EXPECT_EQ(G(nan, 3, false), "nan");
  char buf[3];
  EXPECT_EQ(FormatRealG(-inf, 3, true, buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "-I");
}

struct DigitsCase {
  double value;
  char sign;
  int exponent;
  const char* digits;
};

TEST(ToDecimalDigits, Examples) {
  const DigitsCase cases[] = {
      {640, ' ', 3, "64"},
      {0.0625, ' ', -1, "625"},
      {-1, '-', 1, "1"},
      {0, ' ', 0, "0"},
      {-0.0, ' ', 0, "0"},
      {static_cast<double>(MM_PER_INCH), ' ', 2, "2539999961853027"},
      {4.9406564584124654e-324, ' ', 0, "0"},  // subnormal
      {-2.2250738585072009e-308, ' ', 0, "0"},  // the largest subnormal
      // The 17th digit decides, an exact half rounds up.
      {1234567890123456.25, ' ', 16, "1234567890123456"},
      {1234567890123456.5, ' ', 16, "1234567890123457"},
      {-1234567890123456.75, '-', 16, "1234567890123457"},
      // 16 nines and a 5 or more carry into one more place.
      {1e-7, ' ', -6, "1"},  // 9.99999999999999954748e-8
      {1e24, ' ', 25, "1"},  // 999999999999999983222784
      {0.1, ' ', 0, "1"},
      {std::numeric_limits<double>::max(), ' ', 309, "1797693134862316"},
      {std::numeric_limits<double>::min(), ' ', -307, "2225073858507201"},
      {1e23, ' ', 23, "9999999999999999"},  // 99999999999999991611392
  };
  for (const DigitsCase& c : cases) {
    const DecimalDigits d = ToDecimalDigits(c.value);
    EXPECT_EQ(d.sign, c.sign) << c.value;
    EXPECT_EQ(d.decimalExponent, c.exponent) << c.value;
    EXPECT_STREQ(d.digits, c.digits) << c.value;
    EXPECT_EQ(d.count, std::strlen(c.digits)) << c.value;
  }
}

DecimalDigits Digits(const char* digits, int exponent) {
  DecimalDigits d{};
  d.sign = ' ';
  d.decimalExponent = static_cast<int16_t>(exponent);
  std::strcpy(d.digits, digits);
  d.count = static_cast<uint8_t>(std::strlen(digits));
  return d;
}

TEST(RoundDigits, KeepsRoundsAndCarries) {
  struct Case {
    const char* digits;
    int exponent;
    int n;
    const char* kept;
    int length;
    int keptExponent;
  };
  const Case cases[] = {
      {"64", 3, 6, "640000", 6, 3},                // filled up with zeros
      {"1235", 2, 3, "124", 3, 2},                 // the following 5 rounds up
      {"12349", 2, 3, "123", 3, 2},                // only the one following digit decides
      {"1299", 2, 3, "130", 3, 2},                 // carry inside
      {"9999", 4, 3, "1000", 4, 5},                // carry out of the first place
      {"99999951171875", 3, 6, "1000000", 7, 4},   // 999.99951171875 to three decimals
      {"5", 0, 0, "1", 1, 1},                      // n = 0 and a first digit of 5
      {"4999", 0, 0, "", 0, 0},                    // n = 0 and a first digit below 5
      {"9", -2, -1, "", 0, -2},                    // n < 0: nothing taken, nothing rounded
      {"1234567890123456", 16, 20, "12345678901234560", 20, 16},  // beyond what is stored: zeros
  };
  for (const Case& c : cases) {
    const RoundedDigits r = RoundDigits(Digits(c.digits, c.exponent), c.n);
    EXPECT_STREQ(r.digits, c.kept) << c.digits << " n=" << c.n;
    EXPECT_EQ(r.length, c.length) << c.digits << " n=" << c.n;
    EXPECT_EQ(r.decimalExponent, c.keptExponent) << c.digits << " n=" << c.n;
  }
}

TEST(TrimZeros, RemovesTheZerosEndingTheFraction) {
  const char* cases[][2] = {
      {"1023.500", "1023.5"},     {"640.000", "640"},         {"1.000E+004", "1E+004"},
      {"0.000", "0"},             {"-0.000", "-0"},           {"1.230e-005", "1.23e-005"},
      {"100", "100"},             {"100.0", "100"},           {"1.2E+000", "1.2E+000"},
      {"0.100", "0.1"},
  };
  for (const auto& c : cases) {
    char buf[32];
    std::strcpy(buf, c[0]);
    TrimZeros(buf);
    EXPECT_STREQ(buf, c[1]) << c[0];
  }
}

constexpr const char* kLine = "%.3G %s by %.3G %s";

TEST(FormatPrint, WholeLinesAndTheirCounts) {
  struct Case {
    double width;
    const char* unit;
    double height;
    const char* text;
  };
  const Case cases[] = {
      {640, "pixels", 480, "640 pixels by 480 pixels"},
      {208, "millimeters", 156, "208 millimeters by 156 millimeters"},
      {F(8.188976287841797), "inches", F(6.141732215881348), "8.189 inches by 6.142 inches"},
      {0, "inches", 0, "0 inches by 0 inches"},
      {-32768, "millimeters", -32768, "-3.277E+004 millimeters by -3.277E+004 millimeters"},
  };
  for (const Case& c : cases) {
    char buf[60];
    const int n = FormatPrint(buf, sizeof buf, kLine, c.width, c.unit, c.height, c.unit);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
  }
  char buf[60];
  EXPECT_EQ(FormatPrint(buf, sizeof buf, kLine, 640.0, "pixels", 480.0, "pixels"), 24);
  EXPECT_EQ(FormatPrint(buf, sizeof buf, kLine, -32768.0, "millimeters", -32768.0, "millimeters"), 50);
}

// The measurement line is recognised and composed in one piece; a format that only
// ends differently ("%s" of an empty text added) is walked character by character.
// Both must give the same bytes, the same count, and touch the same bytes, for
// numbers of every way and units of any length, in buffers of every size.
TEST(FormatPrint, TheRecognisedLineEqualsTheWalkedOne) {
  const double values[] = {640,   F(8.188976287841797), -32768, 0,       -0.0,    9999.9995, 99995,
                           1e300, 5e-5,                 1e-320, HUGE_VAL, -HUGE_VAL, std::nan("")};
  const std::string longUnit(40, 'u');
  const char* units[][2] = {{"millimeters", "millimeters"}, {"", "pixels"}, {longUnit.c_str(), "inches"}};
  for (const auto& unit : units) {
    for (double width : values) {
      for (double height : values) {
        for (std::size_t size = 0; size <= 110; ++size) {
          char recognised[112], walked[112];
          std::memset(recognised, '#', sizeof recognised);
          std::memset(walked, '#', sizeof walked);
          const int n = FormatPrint(recognised, size, kLine, width, unit[0], height, unit[1]);
          const int m = FormatPrint(walked, size, "%.3G %s by %.3G %s%s", width, unit[0], height, unit[1], "");
          ASSERT_EQ(n, m) << width << " " << height << " size " << size;
          if (size > 0) {
            ASSERT_STREQ(recognised, walked) << size;
          }
          for (std::size_t b = size; b < sizeof recognised; ++b) {
            ASSERT_EQ(recognised[b], '#') << width << " " << height << " size " << size << " byte " << b;
          }
        }
      }
    }
  }
}

TEST(FormatPrint, OtherConversions) {
  char buf[64];
  EXPECT_EQ(FormatPrint(buf, sizeof buf, "100%% %.3g", 12345.0), 15);
  EXPECT_STREQ(buf, "100% 1.235e+004");
  FormatPrint(buf, sizeof buf, "%.1G|%.G|%G|%.10G", 12.25, 15.0, 0.1, 1.0 / 3);
  EXPECT_STREQ(buf, "12.3|2E+001|0.1|0.3333333333");
  // Not conversions of this print: copied, no argument taken.
  FormatPrint(buf, sizeof buf, "%d %.3x %s%", "x");
  EXPECT_STREQ(buf, "%d %.3x x%");
  FormatPrint(buf, sizeof buf, "%.99999999999999999999G", 1.5);
  EXPECT_STREQ(buf, "1.5");
}

// The buffer is bounded: the text is cut, still terminated, and nothing beyond the
// given size is touched.
TEST(FormatPrint, NeverWritesPastItsBuffer) {
  const std::string full = "-3.277E+004 millimeters by -3.277E+004 millimeters";
  for (std::size_t size = 0; size <= 60; ++size) {
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    const int n = FormatPrint(buf, size, kLine, -32768.0, "millimeters", -32768.0, "millimeters");
    const std::size_t expected = size == 0 ? 0 : std::min(full.size(), size - 1);
    EXPECT_EQ(static_cast<std::size_t>(n), expected) << size;
    if (size > 0) {
      EXPECT_EQ(std::string(buf, expected), full.substr(0, expected));
      EXPECT_EQ(buf[expected], '\0');
    }
    for (std::size_t i = size; i < sizeof buf; ++i) {
      ASSERT_EQ(buf[i], '#') << "size " << size << " byte " << i;
    }
  }
}

TEST(FormatRealG, NeverWritesPastItsBuffer) {
  const double values[] = {1023.0625, -32768, 1e300, std::numeric_limits<double>::min(), -0.0};
  const int precisions[] = {3, 400};
  for (double v : values) {
    for (int p : precisions) {
      const std::string full = G(v, p);
      for (std::size_t size = 0; size <= full.size() + 2; ++size) {
        char buf[1100];
        std::memset(buf, '#', sizeof buf);
        const int n = FormatRealG(v, p, true, buf, size);
        const std::size_t expected = size == 0 ? 0 : std::min(full.size(), size - 1);
        ASSERT_EQ(static_cast<std::size_t>(n), expected);
        if (size > 0) {
          ASSERT_EQ(std::string(buf), full.substr(0, expected));
        }
        ASSERT_EQ(buf[size], '#');
      }
    }
  }
}

}  // namespace
