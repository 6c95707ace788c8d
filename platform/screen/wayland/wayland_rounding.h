// Doubles rounded to whole numbers as libm's lround, floor and ceil round them, done
// here so that the Wayland module needs no libm of its own. Exact for every value an
// int holds: the part after the point, `v` less its truncation, is a difference that a
// double holds exactly.
#ifndef TAVRINEL_SCREEN_WAYLAND_ROUNDING_H
#define TAVRINEL_SCREEN_WAYLAND_ROUNDING_H

namespace screen {

// To the nearest, halves away from zero (lround).
constexpr int RoundedToInt(double v) {
  const int whole = static_cast<int>(v);  // toward zero
  const double rest = v - whole;
  return rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole;
}

// Down (floor) and up (ceil).
constexpr int FlooredToInt(double v) {
  const int whole = static_cast<int>(v);
  return v < whole ? whole - 1 : whole;
}
constexpr int CeiledToInt(double v) {
  const int whole = static_cast<int>(v);
  return v > whole ? whole + 1 : whole;
}

}  // namespace screen

#endif
