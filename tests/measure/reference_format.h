// An independent model of the "%.<p>G" text of a binary32 value, for checking
// FormatRealG over millions of values.
//
// It works unlike the library code, which scales the binary value by a power of ten
// in binary limbs and rounds whole integers: here the exact value is expanded into a
// decimal integer in base-10^9 limbs (m * 5^n over 10^n, or m * 2^n), its leading
// digits are read off that expansion, and the text is spelt out digit by digit:
// kept digits, the one digit that decides the rounding, the carry, the two forms and
// the trimming of zeros.
#ifndef TAVRINEL_TESTS_MEASURE_REFERENCE_FORMAT_H
#define TAVRINEL_TESTS_MEASURE_REFERENCE_FORMAT_H

#include <cstddef>
#include <cstdint>

struct ReferenceDigits {
  bool negative;        // sign bit set and the value not zero
  int exponent;         // k with 10^(k-1) <= |v| < 10^k after rounding to 16 digits; 0 for zero
  uint64_t digits16;    // the 16 digits as an integer in [10^15, 10^16); 0 for zero
};

// The value's first 16 significant digits, rounded half up at the 16th.
ReferenceDigits ReferenceDecimal(uint32_t bits);

// The "%.<precision>G" text (0 <= precision <= 20) of the binary32 number with these
// bits into out (at least 64 bytes).
void ReferenceFormatG(uint32_t bits, int precision, char* out);

// The same text spelt out with the library's own ToDecimalDigits, RoundDigits and
// TrimZeros (out: at least 128 bytes), for checking that FormatRealG, which works on
// whole numbers, agrees with them.
void HelperFormatG(double v, int precision, char* out);

// A fixed sample of binary32 bit patterns: every exponent with a spread of
// significands, and the neighbours of every kind of rounding boundary of the text.
uint64_t SampleSize();
uint32_t SamplePattern(uint64_t index);

// Checks FormatRealG (capital 'E') and ToDecimalDigits against the model, and
// FormatRealG against HelperFormatG, for the
// patterns first..last-1 of a generator, on `threads` threads. Returns the number of
// mismatches and prints the first few of them to stderr.
using PatternSource = uint32_t (*)(uint64_t index);
uint64_t CompareWithReference(PatternSource source, uint64_t first, uint64_t last, int precision,
                              unsigned threads);

#endif
