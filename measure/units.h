// The three units of measurement, by the number that names each of them.
//
// The same numbers are the unit's string id, the id of its radio button and the
// value stored in DisplayState::currentUnits (IDM_PIXELS, IDM_MILLIMETERS and
// IDM_INCHES of the resource identifiers). They are repeated here under names of
// their own so that the measurement code stands without the resource headers.
#ifndef TAVRINEL_MEASURE_UNITS_H
#define TAVRINEL_MEASURE_UNITS_H

#include <cstdint>

inline constexpr uint16_t UNIT_PIXELS = 105;
inline constexpr uint16_t UNIT_MILLIMETERS = 106;
inline constexpr uint16_t UNIT_INCHES = 107;

#endif
