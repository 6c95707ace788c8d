#include "measure/format.h"

#include <array>
#include <bit>
#include <cstdarg>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr uint64_t kPow10[20] = {1ull,
                                 10ull,
                                 100ull,
                                 1000ull,
                                 10000ull,
                                 100000ull,
                                 1000000ull,
                                 10000000ull,
                                 100000000ull,
                                 1000000000ull,
                                 10000000000ull,
                                 100000000000ull,
                                 1000000000000ull,
                                 10000000000000ull,
                                 100000000000000ull,
                                 1000000000000000ull,
                                 10000000000000000ull,
                                 100000000000000000ull,
                                 1000000000000000000ull,
                                 10000000000000000000ull};

// ---------------------------------------------------------------------------
// Exact scaling of a double by a power of ten.
//
// A finite non-zero double is m * 2^e with an integer m below 2^53. Its first
// significant digits are floor(m * 2^e * 10^s) for a suitable s, which is computed
// exactly: for s >= 0 as (m * 5^s) * 2^(s + e), for s < 0 as
// floor(floor(m * 2^(e + s)) / 5^-s) (two floor divisions in a row are one).

// 5^s for s = 0..63 in three 64-bit limbs, least significant first (5^63 < 2^147).
constexpr int kPow5TableMax = 63;
struct Pow5Limbs {
  uint64_t limb[3];
};

constexpr std::array<Pow5Limbs, kPow5TableMax + 1> MakePow5Table() {
  std::array<Pow5Limbs, kPow5TableMax + 1> table{};
  Pow5Limbs p{{1, 0, 0}};
  for (int s = 0; s <= kPow5TableMax; ++s) {
    table[static_cast<std::size_t>(s)] = p;
    uint64_t carry = 0;
    for (uint64_t& limb : p.limb) {
      const Uint128 t = static_cast<Uint128>(limb) * 5u + carry;
      limb = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
  }
  return table;
}

constexpr std::array<Pow5Limbs, kPow5TableMax + 1> kPow5 = MakePow5Table();

// An unsigned integer of up to kBigLimbs 64-bit limbs, least significant first.
// m * 5^324 (the smallest normal double) needs 13, m * 2^971 (the largest) 17.
constexpr int kBigLimbs = 20;
struct BigInt {
  uint64_t limb[kBigLimbs];
  int size;  // limbs in use; the rest are not read
};

void BigMulSmall(BigInt& x, uint64_t factor) {
  uint64_t carry = 0;
  for (int i = 0; i < x.size; ++i) {
    const Uint128 t = static_cast<Uint128>(x.limb[i]) * factor + carry;
    x.limb[i] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
  if (carry != 0 && x.size < kBigLimbs) {
    x.limb[x.size++] = carry;
  }
}

void BigDivSmall(BigInt& x, uint64_t divisor) {
  uint64_t rem = 0;
  for (int i = x.size - 1; i >= 0; --i) {
    const Uint128 t = (static_cast<Uint128>(rem) << 64) | x.limb[i];
    x.limb[i] = static_cast<uint64_t>(t / divisor);
    rem = static_cast<uint64_t>(t % divisor);
  }
  while (x.size > 0 && x.limb[x.size - 1] == 0) {
    --x.size;
  }
}

// The 64 bits of the limbs `limb[0..size)` from bit `shift` upwards.
inline uint64_t ExtractBits(const uint64_t* limb, int size, int shift) {
  const int index = shift / 64;
  const int offset = shift % 64;
  const uint64_t lo = index < size ? limb[index] : 0;
  if (offset == 0) {
    return lo;
  }
  const uint64_t hi = index + 1 < size ? limb[index + 1] : 0;
  return (lo >> offset) | (hi << (64 - offset));
}

// 5^n for 0 <= n <= 27, which fits one limb.
inline uint64_t Pow5(int n) { return kPow5[static_cast<std::size_t>(n)].limb[0]; }

constexpr uint64_t kPow5To27 = kPow5[27].limb[0];  // the largest power of 5 below 2^63
static_assert(kPow5To27 == 7450580596923828125ull);

// ScaledFloor beyond the table: values below about 10^-46 (s > 63) and at or above
// 10^17 (s < 0), by multi-limb arithmetic.
[[gnu::noinline]] uint64_t ScaledFloorWide(uint64_t m, int e, int s) {
  if (s >= 0) {
    BigInt x{{m}, 1};
    int left = s;
    for (; left >= 27; left -= 27) {
      BigMulSmall(x, kPow5To27);
    }
    BigMulSmall(x, Pow5(left));
    const int t = s + e;
    if (t >= 0) {
      return x.limb[0] << t;
    }
    return ExtractBits(x.limb, x.size, -t);
  }

  const int j = -s;
  const int u = e - j;
  if (u < 0) {
    // Not reached for a result of 17 or 18 digits, kept for completeness.
    const uint64_t n = -u >= 64 ? 0 : m >> -u;
    return j > 27 ? 0 : n / Pow5(j);
  }
  if (u <= 75 && j <= 27) {
    // m * 2^u fits 128 bits (m < 2^53), 5^j fits 64.
    const Uint128 n = static_cast<Uint128>(m) << u;
    return static_cast<uint64_t>(n / Pow5(j));
  }
  BigInt x{{}, 0};
  const int wordShift = u / 64;
  const int bitShift = u % 64;
  for (int i = 0; i < wordShift; ++i) {
    x.limb[i] = 0;
  }
  x.limb[wordShift] = m << bitShift;
  x.limb[wordShift + 1] = bitShift == 0 ? 0 : m >> (64 - bitShift);
  x.size = wordShift + 2;
  int left = j;
  for (; left >= 27; left -= 27) {
    BigDivSmall(x, kPow5To27);
  }
  BigDivSmall(x, Pow5(left));
  return x.size == 0 ? 0 : x.limb[0];
}

// floor(m * 2^e * 10^s), for m < 2^53 and a result below 2^64.
[[gnu::always_inline]] inline uint64_t ScaledFloor(uint64_t m, int e, int s) {
  if (s < 0 || s > kPow5TableMax) {
    return ScaledFloorWide(m, e, s);
  }
  const int t = s + e;
  if (s <= 27) {
    // 5^s < 2^63: m * 5^s fits 128 bits. This covers 10^-11 <= |v| < 10^17.
    const Uint128 prod = static_cast<Uint128>(m) * kPow5[static_cast<std::size_t>(s)].limb[0];
    if (t >= 0) {
      return static_cast<uint64_t>(prod) << t;
    }
    return -t < 128 ? static_cast<uint64_t>(prod >> -t) : 0;
  }
  // m * 5^s in four limbs, then the shift by s + e.
  const uint64_t* p = kPow5[static_cast<std::size_t>(s)].limb;
  uint64_t prod[4];
  Uint128 acc = static_cast<Uint128>(m) * p[0];
  prod[0] = static_cast<uint64_t>(acc);
  acc = (acc >> 64) + static_cast<Uint128>(m) * p[1];
  prod[1] = static_cast<uint64_t>(acc);
  acc = (acc >> 64) + static_cast<Uint128>(m) * p[2];
  prod[2] = static_cast<uint64_t>(acc);
  prod[3] = static_cast<uint64_t>(acc >> 64);
  if (t >= 0) {
    return prod[0] << t;
  }
  return ExtractBits(prod, 4, -t);
}

// floor(b * log10(2)) for |b| <= 1650.
constexpr int FloorLog10Pow2(int b) { return (b * 78913) >> 18; }

// floor(v / 10^q) for v < 2^63 and 0 <= q <= 19 by one multiplication: with
// 2^(l-1) < 10^q <= 2^l and M = ceil(2^(63+l) / 10^q), which is below 2^64,
// floor(v * M / 2^(63+l)) is exact: the error, below v / 2^(63+l) <= 2^-l <= 10^-q,
// never reaches the next whole number.
struct Reciprocal {
  uint64_t multiplier;
  int shift;
};

constexpr std::array<Reciprocal, 20> MakeReciprocals() {
  std::array<Reciprocal, 20> table{};
  for (int q = 0; q < 20; ++q) {
    const uint64_t d = kPow10[q];
    int l = 0;
    while (l < 64 && (uint64_t{1} << l) < d) {
      ++l;
    }
    const int shift = 63 + l;
    // ceil(2^shift / d), computed in 128 bits
    const Uint128 num = static_cast<Uint128>(1) << shift;
    const Uint128 m = (num + d - 1) / d;
    table[static_cast<std::size_t>(q)] = Reciprocal{static_cast<uint64_t>(m), shift};
  }
  return table;
}

constexpr std::array<Reciprocal, 20> kReciprocals = MakeReciprocals();

inline uint64_t DivPow10(uint64_t v, int q) {
  const Reciprocal& r = kReciprocals[static_cast<std::size_t>(q)];
  return static_cast<uint64_t>((static_cast<Uint128>(v) * r.multiplier) >> r.shift);
}

// The first 16 significant digits of a finite double, as an integer.
struct Decimal16 {
  uint64_t digits;  // in [10^15, 10^16); 0 for zero and for subnormals
  int exponent;     // k with 10^(k-1) <= digits * 10^(k-16) < 10^k; 0 for zero
};

// The first 17 digits of a finite non-zero double, or 18 when the estimate of its
// exponent falls one short: t = floor(|v| * 10^(17 - k)) with 10^(k-1) <= |v| < 10^(k+1).
struct Scaled {
  uint64_t t;  // in [10^16, 10^18)
  int k;
};

[[gnu::always_inline]] inline Scaled Scale17(uint64_t bits) {
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int e = biased - 1075;
  const int k = FloorLog10Pow2(biased - 1023) + 1;
  return Scaled{ScaledFloor(m, e, 17 - k), k};
}

[[gnu::always_inline]] inline Decimal16 ToDecimal16(uint64_t bits) {
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0) {
    return Decimal16{0, 0};  // zero, or too small for a normal double
  }
  // 10^(k-1) <= |v| < 10^k for k = k0 or k0 + 1.
  const Scaled x = Scale17(bits);
  const uint64_t t = x.t;
  int k = x.k;
  const bool longer = t >= kPow10[17];
  k += longer ? 1 : 0;
  // Only the 17th digit decides the rounding at the 16th: floor(t17 / 10 + 1/2), and
  // with t17 = floor(t / 10), floor((t17 + 5) / 10) = floor((t + 50) / 100).
  uint64_t digits16 = longer ? (t + 50) / 100 : (t + 5) / 10;
  const bool carry = digits16 == kPow10[16];
  digits16 = carry ? kPow10[15] : digits16;
  k += carry ? 1 : 0;
  return Decimal16{digits16, k};
}

// v < 10^16 rounded at its q-th digit from the right (1 <= q <= 16): the digits above
// it, plus one when the digit below them is 5 or more, which is
// floor((floor(v / 10^(q-1)) + 5) / 10) = floor((v + 5 * 10^(q-1)) / 10^q).
inline uint64_t RoundAt(uint64_t v, int q) { return DivPow10(v + 5 * kPow10[q - 1], q); }

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the 8 decimal digits of v < 10^8, leading zeros included.
void WriteEightDigits(char* out, uint32_t v) {
  const uint32_t hi = v / 10000;
  const uint32_t lo = v % 10000;
  std::memcpy(out, kDigitPairs + 2 * (hi / 100), 2);
  std::memcpy(out + 2, kDigitPairs + 2 * (hi % 100), 2);
  std::memcpy(out + 4, kDigitPairs + 2 * (lo / 100), 2);
  std::memcpy(out + 6, kDigitPairs + 2 * (lo % 100), 2);
}

// The texts "", ".001" ... ".999" of the thousandths 0..999 without trailing zeros,
// four characters each (unused ones zero) with their length.
struct Thousandths {
  char text[1000][4];
  uint8_t length[1000];
};

constexpr Thousandths MakeThousandths() {
  Thousandths t{};
  for (int f = 0; f < 1000; ++f) {
    if (f == 0) {
      continue;
    }
    char d[3] = {static_cast<char>('0' + f / 100), static_cast<char>('0' + f / 10 % 10),
                 static_cast<char>('0' + f % 10)};
    int n = 3;
    while (d[n - 1] == '0') {
      --n;
    }
    t.text[f][0] = '.';
    for (int i = 0; i < n; ++i) {
      t.text[f][i + 1] = d[i];
    }
    t.length[f] = static_cast<uint8_t>(n + 1);
  }
  return t;
}

constexpr Thousandths kThousandths = MakeThousandths();

char* WriteUnsigned(char* out, uint64_t v) {
  char tmp[20];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) {
    *out++ = tmp[--n];
  }
  return out;
}

// The `digits` (1 to 6) digits of v < 10^digits, leading zeros included. Writes 8
// bytes at out, of which the returned end marks the digits: they are gathered in a
// register, the first at the lowest address, and stored at once.
inline char* WriteSmallUnsigned(char* out, uint32_t v, int digits) {
  if constexpr (std::endian::native != std::endian::little) {
    return WriteUnsigned(out, v);
  }
  uint16_t pair[3];
  std::memcpy(&pair[0], kDigitPairs + 2 * (v / 10000), 2);
  std::memcpy(&pair[1], kDigitPairs + 2 * (v / 100 % 100), 2);
  std::memcpy(&pair[2], kDigitPairs + 2 * (v % 100), 2);
  const int count = digits;
  uint64_t six = static_cast<uint64_t>(pair[0]) | static_cast<uint64_t>(pair[1]) << 16 |
                 static_cast<uint64_t>(pair[2]) << 32;
  six >>= 8 * (6 - count);  // drops the leading zeros
  std::memcpy(out, &six, 8);
  return out + count;
}

// "." and the `places` decimals of fraction (fraction < 10^places), leading zeros
// written and trailing zeros left out; nothing at all when fraction is 0. Three
// places come from a table and write 4 bytes at out.
[[gnu::always_inline]] inline char* WriteFraction(char* out, uint64_t fraction, int places) {
  if (places == 3) {
    std::memcpy(out, kThousandths.text[fraction], 4);
    return out + kThousandths.length[fraction];
  }
  if (fraction == 0) {
    return out;
  }
  while (fraction % 10 == 0) {
    fraction /= 10;
    --places;
  }
  *out++ = '.';
  for (int i = places - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + places;
}

// The whole part v of a number whose first digit has the place 10^(k-1), so that
// v has max(k, 1) digits, or one more after a rounding carry (v = 10^k).
inline char* WriteWhole(char* out, uint64_t v, int k) {
  if (k <= 0) {
    *out = static_cast<char>('0' + v);  // 0, or 1 after a carry
    return out + 1;
  }
  if (k < 6) {
    return WriteSmallUnsigned(out, static_cast<uint32_t>(v), k + (v >= kPow10[k] ? 1 : 0));
  }
  return WriteUnsigned(out, v);
}

// The text of a finite double under "%.<p>G" (0 <= p <= kMaxPrecision) at out, not
// terminated; returns its end. Needs kTextBuffer bytes at out. Gives the
// same text as keeping the digits with RoundDigits, composing the form and applying
// TrimZeros, but on integers: the kept digits with their place are one integer in
// units of the last kept place, split into whole part and fraction.
[[gnu::always_inline]] inline char* ComposeRealG(char* out, uint64_t bits, int p, bool capitalExponent) {
  const Decimal16 d = ToDecimal16(bits);
  if (d.digits == 0) {
    *out++ = '0';
    return out;
  }
  if ((bits >> 63) != 0) {
    *out++ = '-';
  }
  const int k = d.exponent;
  const int m = k - 1;
  if (m < -4 || m > p) {
    // d1.d2d3...d(p+1)E+xxx
    int x = m;
    if (p + 1 < 16) {
      uint64_t kept = RoundAt(d.digits, 16 - (p + 1));
      if (kept == kPow10[p + 1]) {
        kept = kPow10[p];
        ++x;
      }
      const uint64_t first = DivPow10(kept, p);
      *out++ = static_cast<char>('0' + first);
      out = WriteFraction(out, kept - first * kPow10[p], p);
    } else {
      const uint64_t first = DivPow10(d.digits, 15);
      *out++ = static_cast<char>('0' + first);
      out = WriteFraction(out, d.digits - first * kPow10[15], 15);
    }
    out[0] = capitalExponent ? 'E' : 'e';
    out[1] = x < 0 ? '-' : '+';
    x = x < 0 ? -x : x;
    out[2] = static_cast<char>('0' + x / 100);
    std::memcpy(out + 3, kDigitPairs + 2 * (x % 100), 2);
    return out + 5;
  }
  // Fixed form, -3 <= k <= p + 1, with n = k + p kept digits.
  const int n = k + p;
  if (n < 16) {
    // The value in units of 10^-p; n < 16 and k >= -3 give p <= 18.
    const uint64_t units = n < 0 ? 0 : RoundAt(d.digits, 16 - n);
    const uint64_t whole = DivPow10(units, p);
    out = WriteWhole(out, whole, k);
    return WriteFraction(out, units - whole * kPow10[p], p);
  }
  // Every one of the 16 digits is kept, and zeros follow.
  if (k >= 16) {
    out = WriteUnsigned(out, d.digits);
    for (int i = 16; i < k; ++i) {
      *out++ = '0';
    }
    return out;
  }
  const int places = 16 - k;  // 1 to 19
  const uint64_t whole = k > 0 ? DivPow10(d.digits, places) : 0;
  out = WriteWhole(out, whole, k);
  return WriteFraction(out, d.digits - whole * kPow10[places], places);
}

// ---------------------------------------------------------------------------
// "%.3G", the program's own precision, composed in registers.
//
// The text of "%.3G" has at most 11 characters, so it is put together in two 64-bit
// words, its first character in the lowest byte, and stored with two 8-byte writes:
// no piece is stored and read back, and no branch depends on its length. Values
// from 2^-14 to 2^17 take the shortest way (ComposeRealG3Scaled, below); the rest of
// 2^-36 to 2^52 ComposeRealG3.

struct ShortText {
  uint64_t low, high;  // the characters from the lowest byte up, zeros after them
  int length;
};

inline uint32_t ThousandthsText(uint32_t fraction) {
  uint32_t text;
  std::memcpy(&text, kThousandths.text[fraction], 4);
  return text;
}

// Magnitudes from 2^-36 up to below 2^52 (about 1.5e-11 to 4.5e15), which hold every
// number the program formats: their 17 digits come from one 128-bit product and one
// shift of less than 64 places. Others take the general composition.
constexpr int kShortLow = 1023 - 36;
constexpr int kShortHigh = 1023 + 51;

inline bool ShortTextServes(uint64_t bits) {
  const unsigned biased = static_cast<unsigned>((bits >> 52) & 0x7FF);
  return biased - kShortLow <= static_cast<unsigned>(kShortHigh - kShortLow);
}

// What one binary exponent of that range needs: the scale 10^(17 - k0) of its first
// 17 digits as 5^(17 - k0) and a shift, where 10^(k0-1) <= |v| < 10^(k0+1).
struct Binade {
  uint64_t pow5;  // 5^(17 - k0), 1 <= 17 - k0 <= 27
  int8_t k0;
  uint8_t shift;  // -(17 - k0 + e) for |v| = m * 2^e with m < 2^53: 0 to 61
};

constexpr std::array<Binade, kShortHigh - kShortLow + 1> MakeBinades() {
  std::array<Binade, kShortHigh - kShortLow + 1> table{};
  for (int biased = kShortLow; biased <= kShortHigh; ++biased) {
    const int k0 = FloorLog10Pow2(biased - 1023) + 1;
    const int scale = 17 - k0;
    table[static_cast<std::size_t>(biased - kShortLow)] =
        Binade{kPow5[static_cast<std::size_t>(scale)].limb[0], static_cast<int8_t>(k0),
               static_cast<uint8_t>(1075 - biased - scale)};
  }
  return table;
}

constexpr std::array<Binade, kShortHigh - kShortLow + 1> kBinades = MakeBinades();

// The fixed form's division of the 17 or 18 digits into thousandths, for k0 = -5..4:
// 10^(14 - k0) by its reciprocal, and half the unit of the last kept place.
struct ThousandthsStep {
  uint64_t half;        // 5 * 10^(13 - k0)
  uint64_t multiplier;  // the reciprocal of 10^(14 - k0), as in kReciprocals
  int shift;            // its shift less 64 (the shift is 64 or more)
};

constexpr std::array<ThousandthsStep, 10> MakeThousandthsSteps() {
  std::array<ThousandthsStep, 10> table{};
  for (int k0 = -5; k0 <= 4; ++k0) {
    const int places = 14 - k0;
    table[static_cast<std::size_t>(k0 + 5)] =
        ThousandthsStep{5 * kPow10[places - 1], kReciprocals[static_cast<std::size_t>(places)].multiplier,
                        kReciprocals[static_cast<std::size_t>(places)].shift - 64};
  }
  return table;
}

constexpr std::array<ThousandthsStep, 10> kThousandthsSteps = MakeThousandthsSteps();

// The same text as ComposeRealG(bits, 3), for a double that ShortTextServes. The
// rounding to three decimals of the 16-digit decimal form is done in one step on the
// 17 (or 18) digits t: with L = 1 when there are 18 and q = 13 - (k0 + L) the places
// that go, floor((floor((t + 5 * 10^L) / 10^(L+1)) + 5 * 10^(q-1)) / 10^q) is
// floor((t + 5 * 10^L + 5 * 10^(q+L)) / 10^(q+L+1)), and q + L + 1 = 14 - k0. A carry
// of the 16-digit rounding into a new first digit gives the same number there.
[[gnu::always_inline]] inline ShortText ComposeRealG3(uint64_t bits, bool capitalExponent) {
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const Binade& binade = kBinades[static_cast<std::size_t>(biased - kShortLow)];
  const Uint128 product = static_cast<Uint128>(mantissa) * binade.pow5;
  const uint64_t low = static_cast<uint64_t>(product), high = static_cast<uint64_t>(product >> 64);
  const int shift = binade.shift;
  const uint64_t t = (low >> shift) | ((high << 1) << (63 - shift));  // t = floor(|v| * 10^(17 - k0))

  const uint64_t longer = t >= kPow10[17] ? 1 : 0;
  const int k0 = binade.k0;
  const int kBefore = k0 + static_cast<int>(longer);  // before the 16-digit rounding
  // The rounding at the 16th digit carries into a new first digit.
  const uint64_t carryFrom = (kPow10[17] - 5) + longer * ((kPow10[18] - 50) - (kPow10[17] - 5));
  const int k = kBefore + (t >= carryFrom ? 1 : 0);
  const int sign = static_cast<int>(bits >> 63);
  if (static_cast<unsigned>(k + 3) > 7) [[unlikely]] {
    // d.ddd, trimmed, and E+xxx.
    const uint64_t digits16 = t >= carryFrom ? kPow10[15] : (longer ? (t + 50) / 100 : (t + 5) / 10);
    uint64_t kept = RoundAt(digits16, 12);
    int e = k - 1;
    if (kept == 10000) {
      kept = 1000;
      ++e;
    }
    const uint32_t first = static_cast<uint32_t>(kept / 1000);
    const uint32_t fraction = static_cast<uint32_t>(kept - first * 1000);
    Uint128 text = sign ? '-' : 0;
    int at = sign;
    text |= static_cast<Uint128>('0' + first) << (8 * at);
    at += 1;
    text |= static_cast<Uint128>(ThousandthsText(fraction)) << (8 * at);
    at += kThousandths.length[fraction];
    const int magnitude = e < 0 ? -e : e;
    uint16_t lastTwo;
    std::memcpy(&lastTwo, kDigitPairs + 2 * (magnitude % 100), 2);
    const uint64_t exponent = static_cast<uint64_t>(capitalExponent ? 'E' : 'e') |
                              static_cast<uint64_t>(e < 0 ? '-' : '+') << 8 |
                              static_cast<uint64_t>('0' + magnitude / 100) << 16 |
                              static_cast<uint64_t>(lastTwo) << 24;
    text |= static_cast<Uint128>(exponent) << (8 * at);
    return ShortText{static_cast<uint64_t>(text), static_cast<uint64_t>(text >> 64), at + 5};
  }
  // Thousandths, at most 10^7 since |v| < 10^4 here (-5 <= k0 <= 4).
  const ThousandthsStep& step = kThousandthsSteps[static_cast<std::size_t>(k0 + 5)];
  const uint64_t rounded = t + 5 + 45 * longer + step.half;
  const auto units =
      static_cast<uint32_t>(static_cast<uint64_t>((static_cast<Uint128>(rounded) * step.multiplier) >> 64) >> step.shift);
  const uint32_t whole = units / 1000;
  const uint32_t fraction = units - whole * 1000;
  uint64_t number;  // the text without its sign: at most 4 digits and ".ddd", or "10000"
  int length;
  if (whole >= 10000) [[unlikely]] {
    std::memcpy(&number, "10000\0\0\0", 8);
    length = 5;
  } else {
    const int digits = 1 + (whole >= 10) + (whole >= 100) + (whole >= 1000);
    uint16_t pairs[2];
    std::memcpy(&pairs[0], kDigitPairs + 2 * (whole / 100), 2);
    std::memcpy(&pairs[1], kDigitPairs + 2 * (whole % 100), 2);
    const uint64_t wholeText = (static_cast<uint64_t>(pairs[0]) | static_cast<uint64_t>(pairs[1]) << 16) >> (8 * (4 - digits));
    number = wholeText | static_cast<uint64_t>(ThousandthsText(fraction)) << (8 * digits);
    length = digits + kThousandths.length[fraction];
  }
  const Uint128 text = sign ? (static_cast<Uint128>(number) << 8 | '-') : static_cast<Uint128>(number);
  return ShortText{static_cast<uint64_t>(text), static_cast<uint64_t>(text >> 64), length + sign};
}

// ---------------------------------------------------------------------------
// "%.3G" of the magnitudes that a measurement has, from 1000 * |v| in fixed point.
//
// For 2^-14 <= |v| < 2^17, Y = 1000 * |v| * 2^64 = 125 * m * 2^(biased - 1008) is a
// whole number below 2^91: `hi` = floor(1000 * |v|) and `lo` its fraction in 64
// bits, both exact. The two roundings (at the 16th digit, then at the last shown
// place) come to one on Y:
//   fixed form, where 10^(k-1) <= |v| < 10^k before the 16th-digit carry: the
//     thousandths are floor(1000 * |v| + 1/2 + 5 * 10^(k-14)), which is hi + 1 when
//     lo >= 2^63 and hi when lo lies below 2^63 by more than 5 * 10^-10 * 2^64;
//     between, the answer depends on k, and the value takes the general way;
//   exponent form with 10^4 <= |v| < 10^5 ("d.dddE+004"): the four digits are
//     floor(|v| / 10 + 1/2 + 5 * 10^-13) = floor((hi + 5000 + c) / 10^4), where c
//     is 1 when lo / 2^64 + 5 * 10^-9 reaches 1.
// No multiplication wider than 64 bits is needed, and every bound is exact.
constexpr int kScaledLow = 1023 - 14;   // 2^-14, about 6.1e-5
constexpr int kScaledHigh = 1023 + 16;  // up to below 2^17
// Y below this (1000 * (10^-4 - 5 * 10^-21) * 2^64, rounded up) is in the exponent
// form: below 10^-4 even after the rounding at the 16th digit.
constexpr uint64_t kFixedFrom = 1844674407370955070ull;
// lo from 2^63 - kUndecided up to below 2^63 leaves the fixed form's rounding open.
constexpr uint64_t kUndecided = 9223372037ull;  // 5 * 10^-10 * 2^64, rounded up
// lo from here makes lo / 2^64 + 5 * 10^-9 reach 1.
constexpr uint64_t kExponentCarryFrom = 18446743981475831248ull;

// The text, or length 0 when the value takes another way.
[[gnu::always_inline]] inline ShortText ComposeRealG3Scaled(uint64_t bits, bool capitalExponent) {
  const unsigned biased = static_cast<unsigned>((bits >> 52) & 0x7FF);
  ShortText text{0, 0};
  if (biased - kScaledLow > static_cast<unsigned>(kScaledHigh - kScaledLow)) {
    return text;
  }
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const uint64_t scaled = 125 * mantissa;  // below 2^60
  const int shift = static_cast<int>(biased) - 1008;  // 1 to 31
  const uint64_t hi = scaled >> (64 - shift);
  const uint64_t lo = scaled << shift;

  const bool exponentForm = hi >= 9999999;
  const uint64_t fixedUnits = hi + (lo >> 63);
  const uint64_t exponentUnits = hi + 5000 + (lo >= kExponentCarryFrom ? 1 : 0);
  // Fixed: from 10^-4 on (after the 16th-digit carry) and below 9999.999, where a
  // rounding up could reach 10000, with a rounding that does not depend on k.
  const bool decided = lo - ((uint64_t{1} << 63) - kUndecided) >= kUndecided;
  const bool fixedServes = hi < 9999999 && (hi != 0 || lo >= kFixedFrom) && decided;
  // Exponent: 10^7 <= hi and no carry to 10.000 (which raises the exponent).
  const bool exponentServes = hi >= 10000000 && exponentUnits < 100000000;
  if (!(fixedServes || exponentServes)) [[unlikely]] {
    return text;
  }
  const uint32_t units = static_cast<uint32_t>(exponentForm ? exponentUnits / 10000 : fixedUnits);
  const uint32_t whole = units / 1000;  // one digit in the exponent form
  const uint32_t fraction = units - whole * 1000;

  const int digits = 1 + (units >= 10000) + (units >= 100000) + (units >= 1000000);
  // The two pairs of whole, the first straight from units (one step less to wait for).
  const uint32_t firstPair = units / 100000;
  uint16_t pairs[2];
  std::memcpy(&pairs[0], kDigitPairs + 2 * firstPair, 2);
  std::memcpy(&pairs[1], kDigitPairs + 2 * (whole - firstPair * 100), 2);
  const uint64_t wholeText =
      (static_cast<uint64_t>(pairs[0]) | static_cast<uint64_t>(pairs[1]) << 16) >> (8 * (4 - digits));
  uint32_t fractionText;
  std::memcpy(&fractionText, kThousandths.text[fraction], 4);
  const int number = digits + kThousandths.length[fraction];  // 1 to 8 characters
  const uint64_t numberText = wholeText | static_cast<uint64_t>(fractionText) << (8 * digits);

  // "E+004" after at most five characters ("d.ddd"); nothing in the fixed form.
  const uint64_t exponentText =
      exponentForm ? (static_cast<uint64_t>(capitalExponent ? 'E' : 'e') | uint64_t{0x3430302B} << 8) : 0;
  text.low = numberText | exponentText << ((8 * number) & 63);
  text.high = exponentText >> ((64 - 8 * number) & 63);
  text.length = number + (exponentForm ? 5 : 0);
  if ((bits >> 63) != 0) {
    text.high = text.high << 8 | text.low >> 56;
    text.low = text.low << 8 | '-';
    ++text.length;
  }
  return text;
}

// "%.3G" by the shortest way that serves the value; length 0 when neither does.
[[gnu::always_inline]] inline ShortText ComposeShortRealG3(uint64_t bits, bool capitalExponent) {
  ShortText text = ComposeRealG3Scaled(bits, capitalExponent);
  if (text.length == 0 && ShortTextServes(bits)) {
    text = ComposeRealG3(bits, capitalExponent);
  }
  return text;
}

// The bytes of 16 that follow a text of 0 to 15 characters and its zero.
struct KeptBytes {
  uint64_t mask[2];
};

constexpr std::array<KeptBytes, 16> MakeKeptBytes() {
  std::array<KeptBytes, 16> table{};
  for (int length = 0; length < 16; ++length) {
    for (int i = length + 1; i < 16; ++i) {
      table[static_cast<std::size_t>(length)].mask[i / 8] |= uint64_t{0xFF} << (8 * (i % 8));
    }
  }
  return table;
}

constexpr std::array<KeptBytes, 16> kKeptBytes = MakeKeptBytes();

// The text and its terminating zero at out, which has room for 16 bytes; when
// `keepRest`, the bytes after the zero keep their values. Without, the two halves are
// stored from their registers one by one: put together on the stack and read back as
// one 16-byte value, they would wait for the two stores to finish.
inline void StoreShortText(char* out, const ShortText& text, bool keepRest) {
  uint64_t low = text.low, high = text.high;
  if (keepRest) {
    uint64_t old[2];
    std::memcpy(old, out, 16);
    const KeptBytes& keep = kKeptBytes[static_cast<std::size_t>(text.length)];
    low |= old[0] & keep.mask[0];
    high |= old[1] & keep.mask[1];
  }
  std::memcpy(out, &low, 8);
  std::memcpy(out + 8, &high, 8);
}

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// ---------------------------------------------------------------------------
// Text with a bound.

// Copies n bytes; short copies without a library call.
inline void CopyBytes(char* to, const char* from, std::size_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) {
      to[i] = from[i];
    }
  } else {
    std::memcpy(to, from, n);
  }
}

// text[0..length) into out, cut to outSize - 1 characters, zero-terminated.
inline int StoreText(const char* text, std::size_t length, char* out, std::size_t outSize) {
  const std::size_t kept = length < outSize ? length : outSize - 1;
  CopyBytes(out, text, kept);
  out[kept] = '\0';
  return static_cast<int>(kept);
}

// Past this precision every finite double is written in the fixed form and no digit
// is rounded away, so larger precisions give the same text.
constexpr int kMaxPrecision = 320;

// Room for the longest text and the 8 bytes that the digit writers may touch past
// it. The exponent form has at most 8 + 15 characters ("-1.798E+308" for p = 3); the
// fixed form at most 22 when digits are rounded away or a fraction is shown (sign,
// "0.", 3 zeros and 16 digits), otherwise it is a whole number of at most p + 1
// digits and a sign.
constexpr int kTextBuffer = kMaxPrecision + 2 + 8 + 24;

}  // namespace

DecimalDigits ToDecimalDigits(double v) {
  DecimalDigits d{};
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  d.sign = ' ';
  d.decimalExponent = 0;
  d.digits[0] = '0';
  d.digits[1] = '\0';
  d.count = 1;
  if (biased == 0) {
    return d;  // zero, or too small for a normal double
  }
  if ((bits >> 63) != 0) {
    d.sign = '-';
  }
  if (biased == 0x7FF) {
    return d;  // an infinity or NaN has no digits
  }
  const Decimal16 x = ToDecimal16(bits);
  WriteEightDigits(d.digits, static_cast<uint32_t>(x.digits / kPow10[8]));
  WriteEightDigits(d.digits + 8, static_cast<uint32_t>(x.digits % kPow10[8]));
  int count = 16;
  while (count > 1 && d.digits[count - 1] == '0') {
    --count;
  }
  d.digits[count] = '\0';
  d.count = static_cast<uint8_t>(count);
  d.decimalExponent = static_cast<int16_t>(x.exponent);
  return d;
}

RoundedDigits RoundDigits(const DecimalDigits& d, int n) {
  RoundedDigits r{};
  r.decimalExponent = d.decimalExponent;
  r.length = 0;
  r.digits[0] = '\0';
  if (n < 0) {
    return r;
  }
  const int count = d.count;
  if (n == 0) {
    if (d.digits[0] >= '5') {
      r.digits[0] = '1';
      r.digits[1] = '\0';
      r.length = 1;
      ++r.decimalExponent;
    }
    return r;
  }
  const int stored = n < 17 ? n : 17;
  for (int i = 0; i < stored; ++i) {
    r.digits[i] = i < count ? d.digits[i] : '0';
  }
  r.digits[stored] = '\0';
  r.length = n;
  if (n < count && d.digits[n] >= '5') {
    // n < count <= 16: every kept digit is stored.
    int i = n - 1;
    while (i >= 0 && r.digits[i] == '9') {
      r.digits[i] = '0';
      --i;
    }
    if (i >= 0) {
      ++r.digits[i];
    } else {
      r.digits[0] = '1';
      r.digits[n] = '0';
      r.digits[n + 1] = '\0';
      r.length = n + 1;
      ++r.decimalExponent;
    }
  }
  return r;
}

void TrimZeros(char* text) {
  char* point = std::strchr(text, '.');
  if (point == nullptr) {
    return;
  }
  char* end = point + 1;
  while (*end != '\0' && *end != 'E' && *end != 'e') {
    ++end;
  }
  char* keep = end;
  while (keep - 1 > point && keep[-1] == '0') {
    --keep;
  }
  if (keep - 1 == point) {
    keep = point;
  }
  if (keep != end) {
    std::memmove(keep, end, std::strlen(end) + 1);
  }
}

namespace {

[[gnu::noinline]] int FormatRealGInBuffer(double value, int precision, bool capitalExponent, char* out,
                                          std::size_t outSize) {
  if (outSize == 0) {
    return 0;
  }
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  if (((bits >> 52) & 0x7FF) == 0x7FF) {
    const bool nan = (bits & ((uint64_t{1} << 52) - 1)) != 0;
    const bool negative = (bits >> 63) != 0;
    const char* text = nan ? (capitalExponent ? "NAN" : "nan")
                           : negative ? (capitalExponent ? "-INF" : "-inf")
                                      : (capitalExponent ? "INF" : "inf");
    return StoreText(text, std::strlen(text), out, outSize);
  }
  const int p = precision < 0 ? 0 : (precision > kMaxPrecision ? kMaxPrecision : precision);
  // The text is made in a buffer of its own, so that the caller's bytes past the
  // terminating zero stay as they were. The program's own precision gets a copy of
  // the composition with the constant folded in.
  char text[kTextBuffer];
  const char* end = p == 3 ? ComposeRealG(text, bits, 3, capitalExponent) : ComposeRealG(text, bits, p, capitalExponent);
  return StoreText(text, static_cast<std::size_t>(end - text), out, outSize);
}

}  // namespace

int FormatRealG(double value, int precision, bool capitalExponent, char* out, std::size_t outSize) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  if (precision == 3 && outSize >= 16 && kLittleEndian) {
    const ShortText text = ComposeShortRealG3(bits, capitalExponent);
    if (text.length != 0) {
      StoreShortText(out, text, true);
      return text.length;
    }
  }
  return FormatRealGInBuffer(value, precision, capitalExponent, out, outSize);
}

namespace {

// The program's own line. Walking it character by character costs more than making
// its two numbers, so FormatPrint recognises it whole and puts its pieces in place.
constexpr char kMeasurementFormat[] = "%.3G %s by %.3G %s";

// "%.3G" (or "%.3g") of value at o, which has room for 16 bytes; returns the end of
// its text (at most 11 characters, whichever way makes it). What it writes past the
// end is left for what follows to overwrite.
[[gnu::always_inline]] inline char* PutRealG3(char* o, double value, bool capital) {
  const ShortText text = ComposeShortRealG3(std::bit_cast<uint64_t>(value), capital);
  if (text.length != 0) [[likely]] {
    StoreShortText(o, text, false);
    return o + text.length;
  }
  return o + FormatRealGInBuffer(value, 3, capital, o, 16);
}

// The measurement line, or -1 when out might be too short for it (the general walk
// then cuts it).
int ComposeMeasurementLine(char* out, std::size_t outSize, double width, const char* widthUnit, double height,
                           const char* heightUnit) {
  const std::size_t widthUnitLength = std::strlen(widthUnit);
  const std::size_t heightUnitLength = heightUnit == widthUnit ? widthUnitLength : std::strlen(heightUnit);
  // Each number is stored as 16 bytes, the second from at most 16 + widthUnitLength;
  // the whole line with its zero takes at most 29 + both lengths.
  if (widthUnitLength + heightUnitLength + 32 > outSize) {
    return -1;
  }
  char* o = PutRealG3(out, width, true);
  *o++ = ' ';
  CopyBytes(o, widthUnit, widthUnitLength);
  o += widthUnitLength;
  std::memcpy(o, " by ", 4);
  o = PutRealG3(o + 4, height, true);
  *o++ = ' ';
  CopyBytes(o, heightUnit, heightUnitLength);
  o += heightUnitLength;
  *o = '\0';
  return static_cast<int>(o - out);
}

}  // namespace

int FormatPrint(char* out, std::size_t outSize, const char* format, ...) {
  if (outSize == 0) {
    return 0;
  }
  va_list args;
  if (kLittleEndian && std::strcmp(format, kMeasurementFormat) == 0) {
    // The arguments are read afresh rather than from a va_copy kept for the walk:
    // va_copy reads the list back in one wide load from the narrower stores that
    // va_start has just made, which the processor cannot forward, and that wait made
    // the line half as slow again.
    va_start(args, format);
    const double width = va_arg(args, double);
    const char* widthUnit = va_arg(args, const char*);
    const double height = va_arg(args, double);
    const char* heightUnit = va_arg(args, const char*);
    va_end(args);
    const int count = ComposeMeasurementLine(out, outSize, width, widthUnit, height, heightUnit);
    if (count >= 0) {
      return count;
    }
  }
  // `o` is where the next character goes and `limit` the place of the terminating zero
  // when the text is cut: a character stored there is overwritten by the zero.
  char* o = out;
  char* const limit = out + (outSize - 1);
  va_start(args, format);
  const char* f = format;
  for (;;) {
    char c = *f;
    // Ordinary characters, stored without a branch on the room left.
    while (c != '%' && c != '\0') {
      *o = c;
      o += o != limit ? 1 : 0;
      c = *++f;
    }
    if (c == '\0') {
      break;
    }
    const char* start = f++;
    if (*f == 's') {
      ++f;
      const char* text = va_arg(args, const char*);
      const std::size_t length = std::strlen(text);
      const std::size_t room = static_cast<std::size_t>(limit - o);
      const std::size_t kept = length < room ? length : room;
      CopyBytes(o, text, kept);
      o += kept;
      continue;
    }
    if (*f == '%') {
      *o = '%';
      o += o != limit ? 1 : 0;
      ++f;
      continue;
    }
    int precision = 6;
    if (f[0] == '.' && f[1] == '3' && (f[2] == 'G' || f[2] == 'g')) {
      // The program's own conversion, without the general reading of a precision.
      f += 2;
      precision = 3;
    } else if (*f == '.') {
      ++f;
      precision = 0;
      while (*f >= '0' && *f <= '9') {
        if (precision < 1000000) {
          precision = precision * 10 + (*f - '0');
        }
        ++f;
      }
    }
    if (*f == 'G' || *f == 'g') {
      const bool capital = *f == 'G';
      ++f;
      const double value = va_arg(args, double);
      const std::size_t room = static_cast<std::size_t>(limit - o);
      // With room for a 16-byte store, the text goes straight into place.
      if (precision == 3 && kLittleEndian && room >= 15) {
        o = PutRealG3(o, value, capital);
        continue;
      }
      // FormatRealG would only test again what has just failed.
      o += FormatRealGInBuffer(value, precision, capital, o, room + 1);
      continue;
    }
    // Not a conversion of this print: the characters stand as they are.
    while (start != f) {
      *o = *start++;
      o += o != limit ? 1 : 0;
    }
  }
  va_end(args);
  *o = '\0';
  return static_cast<int>(o - out);
}
