// ConvertClientSize: the client area's size in the unit the user has chosen.
//
// All of the arithmetic is IEEE 754 binary32 with one rounding to nearest per
// operation; the formatted text shows three decimals, and some values print another
// last digit when computed in double precision.
#ifndef TAVRINEL_MEASURE_CONVERT_H
#define TAVRINEL_MEASURE_CONVERT_H

#include <bit>
#include <cstdint>
#include <limits>

#include "mainwnd/display_state.h"
#include "measure/units.h"

static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4 &&
                  std::numeric_limits<float>::digits == 24,
              "float must be IEEE 754 binary32");

// Millimetres per inch: the binary32 number nearest to 25.4,
// exactly 25.3999996185302734375.
inline constexpr float MM_PER_INCH = std::bit_cast<float>(uint32_t{0x41CB3333u});

struct UnitSize {
  float width;
  float height;
};

// Reads clientWidth/clientHeight, the device metrics and currentUnits; writes nothing.
// Pixels: the two sizes themselves. Millimetres: each size times the rounded factor
// size / resolution of its axis. Inches: the rounded millimetre value / MM_PER_INCH.
// An axis whose resolution is zero has no millimetre factor and yields 0.
UnitSize ConvertClientSize(const DisplayState& state);

#endif
