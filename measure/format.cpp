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
uint64_t ExtractBits(const uint64_t* limb, int size, int shift) {
  const int index = shift / 64;
  const int offset = shift % 64;
  const uint64_t lo = index < size ? limb[index] : 0;
  if (offset == 0) {
    return lo;
  }
  const uint64_t hi = index + 1 < size ? limb[index + 1] : 0;
  return (lo >> offset) | (hi << (64 - offset));
}

// floor(m * 2^e * 10^s), for m < 2^53 and a result below 2^64.
uint64_t ScaledFloor(uint64_t m, int e, int s) {
  if (s >= 0) {
    const int t = s + e;
    if (s <= kPow5TableMax) {
      // m * 5^s in four limbs.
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
    BigInt x{{m}, 1};
    int left = s;
    constexpr uint64_t kPow5To27 = 7450580596923828125ull;  // the largest power of 5 below 2^63
    for (; left >= 27; left -= 27) {
      BigMulSmall(x, kPow5To27);
    }
    uint64_t rest = 1;
    for (; left > 0; --left) {
      rest *= 5;
    }
    BigMulSmall(x, rest);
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
    if (j > 27) {
      return 0;
    }
    uint64_t pow5 = 1;
    for (int i = 0; i < j; ++i) {
      pow5 *= 5;
    }
    return n / pow5;
  }
  if (u <= 75 && j <= 27) {
    // m * 2^u fits 128 bits (m < 2^53), 5^j fits 64.
    uint64_t pow5 = 1;
    for (int i = 0; i < j; ++i) {
      pow5 *= 5;
    }
    const Uint128 n = static_cast<Uint128>(m) << u;
    return static_cast<uint64_t>(n / pow5);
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
  constexpr uint64_t kPow5To27 = 7450580596923828125ull;
  for (; left >= 27; left -= 27) {
    BigDivSmall(x, kPow5To27);
  }
  uint64_t rest = 1;
  for (; left > 0; --left) {
    rest *= 5;
  }
  BigDivSmall(x, rest);
  return x.size == 0 ? 0 : x.limb[0];
}

// floor(b * log10(2)) for |b| <= 1650.
int FloorLog10Pow2(int b) { return (b * 78913) >> 18; }

// floor(v / 10^q) for v < 2^57 and 0 <= q <= 19 by one multiplication: with
// 2^(l-1) < 10^q <= 2^l and M = ceil(2^(57+l) / 10^q), floor(v * M / 2^(57+l)) is exact.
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
    const int shift = 57 + l;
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
  int exponent;     // k with 10^(k-1) <= |v| < 10^k; 0 for zero
};

inline Decimal16 ToDecimal16(uint64_t bits) {
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0) {
    return Decimal16{0, 0};  // zero, or too small for a normal double
  }
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int e = biased - 1075;
  // 10^(k-1) <= |v| < 10^k for k = k0 or k0 + 1.
  int k = FloorLog10Pow2(biased - 1023) + 1;
  uint64_t t = ScaledFloor(m, e, 17 - k);  // the first 17 digits, or 18 when k is one short
  const bool longer = t >= kPow10[17];
  t = longer ? t / 10 : t;
  k += longer ? 1 : 0;
  // Only the 17th digit decides the rounding at the 16th.
  uint64_t digits16 = t / 10 + (t % 10 >= 5 ? 1 : 0);
  const bool carry = digits16 == kPow10[16];
  digits16 = carry ? kPow10[15] : digits16;
  k += carry ? 1 : 0;
  return Decimal16{digits16, k};
}

// v rounded at its q-th digit from the right (1 <= q <= 16): the digits above it,
// plus one when the digit below them is 5 or more.
inline uint64_t RoundAt(uint64_t v, int q) {
  const uint64_t above = DivPow10(v, q - 1);
  return DivPow10(above, 1) + (above % 10 >= 5 ? 1 : 0);
}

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

// "." and the `places` decimals of fraction (fraction < 10^places), leading zeros
// written and trailing zeros left out; nothing at all when fraction is 0.
inline char* WriteFraction(char* out, uint64_t fraction, int places) {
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

// The text of a finite double under "%.<p>G" (0 <= p <= kMaxPrecision), at out,
// not terminated; returns its end. Same text as taking the digits with RoundDigits
// and composing the form, then TrimZeros, computed on integers: the kept digits with
// the exponent of the value read as one integer in units of the last place.
inline char* ComposeRealG(char* out, uint64_t bits, int p, bool capitalExponent) {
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
    *out++ = capitalExponent ? 'E' : 'e';
    *out++ = x < 0 ? '-' : '+';
    x = x < 0 ? -x : x;
    out[0] = static_cast<char>('0' + x / 100);
    out[1] = static_cast<char>('0' + x / 10 % 10);
    out[2] = static_cast<char>('0' + x % 10);
    return out + 3;
  }
  // Fixed form, -3 <= k <= p + 1, with n = k + p kept digits.
  const int n = k + p;
  if (n < 16) {
    // The value in units of 10^-p; n < 16 and k >= -3 give p <= 18.
    const uint64_t units = n < 0 ? 0 : RoundAt(d.digits, 16 - n);
    const uint64_t whole = DivPow10(units, p);
    out = WriteUnsigned(out, whole);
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
  out = WriteUnsigned(out, whole);
  return WriteFraction(out, d.digits - whole * kPow10[places], places);
}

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

// ---------------------------------------------------------------------------
// Text composition with a bound.

// Characters are stored while room is left and counted always.
struct Writer {
  char* out;
  std::size_t cap;  // characters that fit, the terminating zero not counted
  std::size_t pos;
};

void Put(Writer& w, char c) {
  if (w.pos < w.cap) {
    w.out[w.pos++] = c;
  }
}

int CopyBounded(const char* text, char* out, std::size_t outSize) {
  if (outSize == 0) {
    return 0;
  }
  std::size_t n = 0;
  while (text[n] != '\0' && n + 1 < outSize) {
    out[n] = text[n];
    ++n;
  }
  out[n] = '\0';
  return static_cast<int>(n);
}

// Past this precision every finite double is written in the fixed form and no digit
// is rounded away, so larger precisions give the same text.
constexpr int kMaxPrecision = 320;
// The longest text: sign, up to kMaxPrecision + 1 integer digits, or a point and at
// most 19 decimals, or the exponent form's 1 + 1 + 15 + 5 characters.
constexpr int kTextBuffer = kMaxPrecision + 32;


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

int FormatRealG(double value, int precision, bool capitalExponent, char* out, std::size_t outSize) {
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
    return CopyBounded(text, out, outSize);
  }
  const int p = precision < 0 ? 0 : (precision > kMaxPrecision ? kMaxPrecision : precision);
  char text[kTextBuffer];
  // The program's own precision gets a copy with the constant folded in.
  char* end = p == 3 ? ComposeRealG(text, bits, 3, capitalExponent) : ComposeRealG(text, bits, p, capitalExponent);
  const std::size_t length = static_cast<std::size_t>(end - text);
  if (length < outSize) {
    std::memcpy(out, text, length);
    out[length] = '\0';
    return static_cast<int>(length);
  }
  std::memcpy(out, text, outSize - 1);
  out[outSize - 1] = '\0';
  return static_cast<int>(outSize - 1);
}

int FormatPrint(char* out, std::size_t outSize, const char* format, ...) {
  if (outSize == 0) {
    return 0;
  }
  Writer w{out, outSize - 1, 0};
  va_list args;
  va_start(args, format);
  const char* f = format;
  while (*f != '\0') {
    if (*f != '%') {
      Put(w, *f++);
      continue;
    }
    const char* start = f++;
    if (*f == '%') {
      Put(w, '%');
      ++f;
      continue;
    }
    if (*f == 's') {
      ++f;
      for (const char* s = va_arg(args, const char*); *s != '\0'; ++s) {
        Put(w, *s);
      }
      continue;
    }
    int precision = 6;
    if (*f == '.') {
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
      w.pos += static_cast<std::size_t>(FormatRealG(value, precision, capital, w.out + w.pos, w.cap - w.pos + 1));
      continue;
    }
    // Not a conversion of this print: the characters stand as they are.
    while (start != f) {
      Put(w, *start++);
    }
  }
  va_end(args);
  w.out[w.pos] = '\0';
  return static_cast<int>(w.pos);
}
