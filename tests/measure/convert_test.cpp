// ConvertClientSize: the client size in pixels, millimetres and inches, in binary32.
#include <gtest/gtest.h>

#include <bit>
#include <ostream>
#include <cstdint>
#include <string>

#include "measure/convert.h"
#include "measure/format.h"

namespace {

// Widening a float to double is exact, so the text is that of the binary32 value itself. The
// argument's type picks the overload, and the one below prints doubles without rounding them to a
// float first.
std::string Text(float v) {
  char buf[32];
  FormatRealG(static_cast<double>(v), 3, true, buf, sizeof buf);
  return buf;
}

std::string Text(double v) {
  char buf[32];
  FormatRealG(v, 3, true, buf, sizeof buf);
  return buf;
}

DisplayState State(uint16_t units, int cw, int ch, int hsize, int hres, int vsize, int vres) {
  DisplayState s{};
  s.currentUnits = units;
  // The cases pass int so that a full 16-bit width can be written: 65535 becomes 65535 - 65536 =
  // -1 here, the width the table expects.
  s.clientWidth = static_cast<int16_t>(cw);
  s.clientHeight = static_cast<int16_t>(ch);
  s.deviceHorzSize = static_cast<int16_t>(hsize);
  s.deviceHorzRes = static_cast<int16_t>(hres);
  s.deviceVertSize = static_cast<int16_t>(vsize);
  s.deviceVertRes = static_cast<int16_t>(vres);
  return s;
}

struct ConversionCase {
  const char* name;
  uint16_t units;
  int clientWidth, clientHeight;
  int horzSize, horzRes, vertSize, vertRes;
  double width, height;  // the binary32 results, written with enough digits to identify them
  const char* widthText;
  const char* heightText;
};

constexpr uint16_t PX = UNIT_PIXELS;
constexpr uint16_t MM = UNIT_MILLIMETERS;
constexpr uint16_t IN = UNIT_INCHES;

// Traced for `inches`: 208 / 640 = 0.325 mm a pixel, times 640 is 208 mm, and 208 / 25.4 prints as
// 8.189. Rows with a clientHeight of 0 and a vertical 1, 1 test the width alone, as their height
// comes to 0.
const ConversionCase kConversions[] = {
    {"pixels", PX, 640, 480, 208, 640, 156, 480, 640, 480, "640", "480"},
    {"minimised_pixels", PX, 0, 0, 208, 640, 156, 480, 0, 0, "0", "0"},
    {"minimised_mm", MM, 0, 0, 208, 640, 156, 480, 0, 0, "0", "0"},
    {"minimised_inches", IN, 0, 0, 208, 640, 156, 480, 0, 0, "0", "0"},
    {"width_word_65535", PX, 65535, 480, 208, 640, 156, 480, -1, 480, "-1", "480"},
    {"mm_factor_rounds_back", MM, 640, 480, 208, 640, 156, 480, 208, 156, "208", "156"},
    {"inches", IN, 640, 480, 208, 640, 156, 480, 8.188976287841797, 6.141732215881348, "8.189", "6.142"},
    {"inches_ega", IN, 640, 350, 240, 640, 175, 350, 9.448819160461426, 6.889763832092285, "9.449", "6.89"},
    {"inches_one_pixel", IN, 1, 1, 240, 640, 175, 350, 0.014763779938220978, 0.019685039296746254, "0.015",
     "0.02"},
    {"mm_single_not_double", MM, 1143, 0, 120, 358, 1, 1, 383.1285095214844, 0, "383.129", "0"},
    {"mm_rounded_factor", MM, 1211, 0, 153, 400, 1, 1, 463.2074890136719, 0, "463.207", "0"},
    {"inches_single_mm_per_inch", IN, 905, 0, 250, 720, 1, 1, 12.371500015258789, 0, "12.372", "0"},
    {"mm_product_tie_to_even", MM, 12928, 0, 101, 1931, 1, 1, 676.192626953125, 0, "676.193", "0"},
    {"mm_large_factors", MM, 3000, 2000, 400, 10, 400, 10, 120000, 80000, "1.2E+005", "8E+004"},
    {"mm_zero_horzsize", MM, 640, 480, 0, 640, 156, 480, 0, 156, "0", "156"},
    {"inches_zero_horzsize", IN, 640, 480, 0, 640, 156, 480, 0, 6.141732215881348, "0", "6.142"},
    {"pixels_zero_metrics", PX, 640, 480, 0, 0, 0, 0, 640, 480, "640", "480"},
    // A display that reports no resolution: the axis converts to 0, the other one is unaffected.
    {"mm_zero_horzres", MM, 640, 480, 208, 0, 156, 480, 0, 156, "0", "156"},
    {"inches_zero_horzres", IN, 640, 480, 208, 0, 156, 480, 0, 6.141732215881348, "0", "6.142"},
    {"mm_zero_vertres", MM, 640, 480, 208, 640, 156, 0, 208, 0, "208", "0"},
    {"inches_zero_both", IN, 640, 480, 0, 0, 0, 0, 0, 0, "0", "0"},
};

// gtest finds this by the argument's type and prints the case's name in a failure instead of its
// raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesTheBinary32ValueAndItsText) {
  const ConversionCase& c = GetParam();
  const UnitSize size = ConvertClientSize(
      State(c.units, c.clientWidth, c.clientHeight, c.horzSize, c.horzRes, c.vertSize, c.vertRes));
  // The expected double is narrowed to float, then the bits are compared, which is stricter than
  // ==: a neighbouring float fails, and so would -0 where 0 is expected.
  EXPECT_EQ(std::bit_cast<uint32_t>(size.width), std::bit_cast<uint32_t>(static_cast<float>(c.width)))
      << size.width;
  EXPECT_EQ(size.height, static_cast<float>(c.height));
  EXPECT_EQ(Text(size.width), c.widthText);
  EXPECT_EQ(Text(size.height), c.heightText);
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Conversion, testing::ValuesIn(kConversions),
                         [](const testing::TestParamInfo<ConversionCase>& p) { return std::string(p.param.name); });

TEST(ConversionConstants, MillimetresPerInchIsTheBinary32Nearest254) {
  // 25.4 times 2^19 is 13316915.2, which rounds to 13316915 = 0xCB3333, so the stored value is
  // slightly below 25.4.
  EXPECT_EQ(std::bit_cast<uint32_t>(MM_PER_INCH), 0x41CB3333u);
  EXPECT_EQ(static_cast<double>(MM_PER_INCH), 25.3999996185302734375);
  EXPECT_EQ(Text(MM_PER_INCH), "25.4");
}

// The factor is rounded before it multiplies, every step is single precision, and the
// divisor is the binary32 25.4: each of these shows in the third decimal.
TEST(ConversionPrecision, OtherArithmeticPrintsAnotherDigit) {
  // Double arithmetic throughout.
  EXPECT_EQ(Text(1143.0 * (120.0 / 358.0)), "383.128");
  // The exact result is about 383.12849, just under the rounding point 383.1285; single precision
  // gives 383.12851, just over it.
  EXPECT_EQ(Text(ConvertClientSize(State(MM, 1143, 0, 120, 358, 1, 1)).width), "383.129");
  // The exact product, without rounding the factor.
  EXPECT_EQ(Text(1211.0 * 153.0 / 400.0), "463.208");
  // Here it goes the other way: the exact 463.2075 rounds up, while the rounded factor brings the
  // product down to 463.20749.
  EXPECT_EQ(Text(ConvertClientSize(State(MM, 1211, 0, 153, 400, 1, 1)).width), "463.207");
  // The double 25.4 as divisor.
  const UnitSize mm = ConvertClientSize(State(MM, 905, 0, 250, 720, 1, 1));
  // This fixes the millimetre value before the division, so the difference below comes from the
  // divisor alone: the double 25.4 gives 12.3714994, the slightly smaller binary32 constant
  // 12.3715000.
  EXPECT_EQ(mm.width, 314.236083984375f);
  EXPECT_EQ(Text(static_cast<double>(mm.width) / 25.4), "12.371");
  EXPECT_EQ(Text(ConvertClientSize(State(IN, 905, 0, 250, 720, 1, 1)).width), "12.372");
}

TEST(ConversionPrecision, ProductTieGoesToTheEvenNeighbour) {
  const float factor = 101.0f / 1931.0f;
  EXPECT_EQ(static_cast<double>(factor), 0.052304506301879882812);
  // 24 x 14 bits: the double product is exact, and it lies halfway between two floats.
  const double exact = static_cast<double>(factor) * 12928.0;
  EXPECT_EQ(exact, 676.19265747070312);
  EXPECT_EQ((676.192626953125 + 676.19268798828125) / 2, exact);
  const float width = ConvertClientSize(State(MM, 12928, 0, 101, 1931, 1, 1)).width;
  EXPECT_EQ(width, 676.192626953125f);
  // Floats between 512 and 1024 are 2^-14 apart. In that unit the two neighbours are 11078740 and
  // 11078741, and the tie goes to the even one, whose lowest bit is 0.
  EXPECT_EQ(std::bit_cast<uint32_t>(width) & 1u, 0u);
}

}  // namespace
