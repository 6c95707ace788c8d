// The program's own formatted print and its "%.3G" conversion.
//
// "%.<p>G" writes magnitudes from 0.0001 up to below 10^(p+1) without exponent and
// with at most p decimals, every other number with p + 1 significant digits and a
// signed three-digit exponent ("1.235E+004"); a half at the last shown digit rounds
// away from zero. The digits come from an exact decimal expansion of the double, not
// from a library formatter. Nothing here allocates memory or keeps state.
#ifndef TAVRINEL_MEASURE_FORMAT_H
#define TAVRINEL_MEASURE_FORMAT_H

#include <cstddef>
#include <cstdint>

// The decimal form of one real: |v| = 0.d1d2d3... * 10^decimalExponent.
struct DecimalDigits {
  char sign;                // '-' for a negative non-zero value, otherwise ' '
  int16_t decimalExponent;  // k with 0.1 <= |v| / 10^k < 1; 0 for zero
  char digits[17];          // 1 to 16 significant digits, no trailing zeros, zero-terminated;
                            // "0" for zero
  uint8_t count;            // the number of digits
};

// The digits kept by RoundDigits. A kept text can be longer than the 16 digits of a
// DecimalDigits (zeros fill it up on the right): `digits` holds the first
// min(length, 17) characters and every place from there to `length` is a zero.
struct RoundedDigits {
  char digits[18];          // zero-terminated
  int length;               // number of kept digits
  int16_t decimalExponent;  // the exponent of D, one more after a carry out of the first place
};

// The first 16 significant digits of |v|, rounded to nearest at the 16th digit (a
// dropped part of exactly one half rounds up), exact for every double. A zero or a
// subnormal double gives (' ', 0, "0"); an infinity or NaN, which has no digits, gives
// its sign with (0, "0") as well.
DecimalDigits ToDecimalDigits(double v);

// The first n digits of d (zero-filled to n), plus one at the last of them when the
// digit that follows is 5 or more; a carry out of the first place gives 1 followed
// by n zeros and raises the exponent. n <= 0 keeps no digit; n == 0 still rounds
// up to "1" (exponent + 1) when the first digit is 5 or more.
RoundedDigits RoundDigits(const DecimalDigits& d, int n);

// Removes the zeros that end the fraction of a number's text (before its exponent
// letter 'E' or 'e', or before the end) and then a bare point: "1.000E+004" becomes
// "1E+004", "0.000" becomes "0". A text without '.' is left alone.
void TrimZeros(char* text);

// The text of value under "%.<precision>G" (capitalExponent) or "%.<precision>g",
// written into out and zero-terminated, cut to outSize - 1 characters if longer; the
// bytes of out after the terminating zero are left as they were. The text is the one
// that ToDecimalDigits, RoundDigits to p + 1 digits (exponent form) or to
// decimalExponent + p digits (fixed form) and TrimZeros spell out; it is computed on
// whole numbers rather than digit texts. With precision 3 it is at most 11
// characters long ("-3.277E+004", "-1.798E+308").
// Returns the number of characters written (the zero not counted); writes nothing
// when outSize is 0. A precision below 0 counts as 0. Infinities and NaN, which the
// program never formats, give "INF", "-INF" and "NAN" (lower case with 'g').
int FormatRealG(double value, int precision, bool capitalExponent, char* out, std::size_t outSize);

// A formatted print into out, which holds outSize bytes: ordinary characters are
// copied; "%s" copies the next argument (const char*) whole; "%.<p>G" and "%.<p>g"
// (also "%G", "%g", precision 0 when the point is followed by no digits, 6 when
// there is no point) format the next argument (double) with FormatRealG; "%%" gives
// "%". Any other '%' sequence is copied as it stands and takes no argument. The text
// is zero-terminated and cut to outSize - 1 characters if longer; returns the number
// of characters written, the zero not counted (0, writing nothing, for outSize 0).
// Bytes of out after the terminating zero may be overwritten; none past outSize are.
int FormatPrint(char* out, std::size_t outSize, const char* format, ...);

#endif
