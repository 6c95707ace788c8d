#include "tests/measure/reference_format.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "measure/format.h"

namespace {

constexpr uint32_t kBase = 1000000000u;  // one limb holds nine decimal digits

// A non-negative integer in base 10^9, least significant limb first.
struct DecimalInt {
  uint32_t limb[16];  // m * 5^149 < 10^113, m * 2^104 < 10^39
  int size;
};

void MulSmall(DecimalInt& x, uint32_t factor) {
  uint64_t carry = 0;
  for (int i = 0; i < x.size; ++i) {
    const uint64_t t = static_cast<uint64_t>(x.limb[i]) * factor + carry;
    x.limb[i] = static_cast<uint32_t>(t % kBase);
    carry = t / kBase;
  }
  while (carry != 0) {
    x.limb[x.size++] = static_cast<uint32_t>(carry % kBase);
    carry /= kBase;
  }
}

uint64_t Pow10(int n) {
  uint64_t r = 1;
  while (n-- > 0) {
    r *= 10;
  }
  return r;
}

}  // namespace

ReferenceDigits ReferenceDecimal(uint32_t bits) {
  ReferenceDigits r{false, 0, 0};
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0 && fraction == 0) {
    return r;
  }
  r.negative = (bits >> 31) != 0;
  // |v| = m * 2^e
  const uint32_t m = biased == 0 ? fraction : (fraction | 0x800000u);
  const int e = biased == 0 ? -149 : biased - 150;

  // |v| = n / 10^fractionDigits with an integer n.
  DecimalInt n{{m}, 1};
  int fractionDigits = 0;
  if (e >= 0) {
    for (int left = e; left > 0; left -= 16) {
      MulSmall(n, 1u << (left < 16 ? left : 16));
    }
  } else {
    fractionDigits = -e;
    for (int left = -e; left > 0; left -= 12) {
      uint32_t f = 1;
      for (int i = 0; i < (left < 12 ? left : 12); ++i) {
        f *= 5;
      }
      MulSmall(n, f);
    }
  }

  // The digits of n, most significant first: the top limb without leading zeros,
  // then nine digits per limb.
  char digits[16 * 9 + 1];
  int count = 0;
  {
    char tmp[10];
    int t = 0;
    for (uint32_t top = n.limb[n.size - 1]; top != 0; top /= 10) {
      tmp[t++] = static_cast<char>('0' + top % 10);
    }
    while (t > 0) {
      digits[count++] = tmp[--t];
    }
    for (int i = n.size - 2; i >= 0; --i) {
      uint32_t v = n.limb[i];
      for (int j = 8; j >= 0; --j) {
        digits[count + j] = static_cast<char>('0' + v % 10);
        v /= 10;
      }
      count += 9;
    }
  }
  int exponent = count - fractionDigits;

  // First 16 digits, then half up by comparing the rest with one half.
  uint64_t d16 = 0;
  for (int i = 0; i < 16; ++i) {
    d16 = d16 * 10 + static_cast<uint64_t>(i < count ? digits[i] - '0' : 0);
  }
  bool roundUp = false;
  if (count > 16) {
    // The rest is at least one half of the 16th digit's unit when its first digit is
    // 5 or more (an exact half rounds up).
    roundUp = digits[16] >= '5';
  }
  if (roundUp) {
    ++d16;
    if (d16 == Pow10(16)) {
      d16 = Pow10(15);
      ++exponent;
    }
  }
  r.exponent = exponent;
  r.digits16 = d16;
  return r;
}

void ReferenceFormatG(uint32_t bits, int precision, char* out) {
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  if (biased == 0xFF) {
    std::strcpy(out, (bits & 0x7FFFFF) != 0 ? "NAN" : ((bits >> 31) != 0 ? "-INF" : "INF"));
    return;
  }
  const ReferenceDigits d = ReferenceDecimal(bits);
  if (d.digits16 == 0) {
    std::strcpy(out, "0");
    return;
  }
  // The 16 digits as text without their trailing zeros.
  char digits[17];
  int count = 16;
  {
    uint64_t v = d.digits16;
    for (int i = 15; i >= 0; --i) {
      digits[i] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    while (digits[count - 1] == '0') {
      --count;
    }
  }
  const int p = precision;
  const int power = d.exponent - 1;
  const bool exponentForm = power < -4 || power > p;

  // The kept digits, spelt out: n of them, zero-filled, rounded by the one digit that
  // follows, a carry out of the first place making "1" and n zeros.
  const int n = exponentForm ? p + 1 : d.exponent + p;
  char kept[64];
  int keptCount = 0;
  int exponent = d.exponent;
  if (n >= 0) {
    for (int i = 0; i < n; ++i) {
      kept[keptCount++] = i < count ? digits[i] : '0';
    }
    if (n < count && digits[n] >= '5') {
      int i = n - 1;
      for (; i >= 0 && kept[i] == '9'; --i) {
        kept[i] = '0';
      }
      if (i >= 0) {
        ++kept[i];
      } else {
        kept[0] = '1';
        for (int j = 1; j <= n; ++j) {
          kept[j] = '0';
        }
        keptCount = n + 1;
        ++exponent;
      }
    }
  }

  char text[128];
  int len = 0;
  if (d.negative) {
    text[len++] = '-';
  }
  if (exponentForm) {
    text[len++] = kept[0];
    text[len++] = '.';
    for (int i = 1; i <= p; ++i) {
      text[len++] = kept[i];
    }
    text[len++] = 'E';
    const int shown = exponent - 1;
    text[len++] = shown < 0 ? '-' : '+';
    const int a = shown < 0 ? -shown : shown;
    text[len++] = static_cast<char>('0' + a / 100);
    text[len++] = static_cast<char>('0' + a / 10 % 10);
    text[len++] = static_cast<char>('0' + a % 10);
  } else {
    if (exponent <= 0) {
      text[len++] = '0';
    } else {
      for (int i = 0; i < exponent; ++i) {
        text[len++] = kept[i];
      }
    }
    text[len++] = '.';
    if (exponent < 0) {
      for (int i = 0; i < (p < -exponent ? p : -exponent); ++i) {
        text[len++] = '0';
      }
      for (int i = 0; i < keptCount; ++i) {
        text[len++] = kept[i];
      }
    } else {
      for (int i = exponent; i < keptCount; ++i) {
        text[len++] = kept[i];
      }
    }
  }

  // Trailing zeros of the fraction, then a bare point, go; an exponent stays.
  int fractionEnd = exponentForm ? len - 5 : len;
  int cut = fractionEnd;
  while (text[cut - 1] == '0') {
    --cut;
  }
  if (text[cut - 1] == '.') {
    --cut;
  }
  int o = 0;
  for (int i = 0; i < cut; ++i) {
    out[o++] = text[i];
  }
  for (int i = fractionEnd; i < len; ++i) {
    out[o++] = text[i];
  }
  out[o] = '\0';
}

void HelperFormatG(double v, int precision, char* out) {
  const DecimalDigits d = ToDecimalDigits(v);
  const int p = precision;
  const int power = d.decimalExponent - 1;
  auto at = [](const RoundedDigits& r, int i) { return i < r.length && i < 17 ? r.digits[i] : '0'; };
  int len = 0;
  if (d.sign == '-') {
    out[len++] = '-';
  }
  if (power < -4 || power > p) {
    const RoundedDigits r = RoundDigits(d, p + 1);
    out[len++] = at(r, 0);
    out[len++] = '.';
    for (int i = 1; i <= p; ++i) {
      out[len++] = at(r, i);
    }
    const int shown = r.decimalExponent - 1;
    const int a = shown < 0 ? -shown : shown;
    out[len++] = 'E';
    out[len++] = shown < 0 ? '-' : '+';
    out[len++] = static_cast<char>('0' + a / 100);
    out[len++] = static_cast<char>('0' + a / 10 % 10);
    out[len++] = static_cast<char>('0' + a % 10);
  } else {
    const RoundedDigits r = RoundDigits(d, d.decimalExponent + p);
    const int k = r.decimalExponent;
    if (k <= 0) {
      out[len++] = '0';
    }
    for (int i = 0; i < k; ++i) {
      out[len++] = at(r, i);
    }
    out[len++] = '.';
    for (int i = 0; i < (k < 0 ? (p < -k ? p : -k) : 0); ++i) {
      out[len++] = '0';
    }
    for (int i = k < 0 ? 0 : k; i < r.length; ++i) {
      out[len++] = at(r, i);
    }
  }
  out[len] = '\0';
  TrimZeros(out);
}

// ---------------------------------------------------------------------------
// The sample.

namespace {

uint32_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return static_cast<uint32_t>(x);
}

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// The binary32 pattern `offset` steps away from the one nearest to b (positive b).
uint32_t Near(double b, int offset, uint64_t index) {
  const uint32_t sign = (Mix(index) & 1u) << 31;
  const int64_t at = static_cast<int64_t>(Bits(static_cast<float>(b))) + offset;
  const int64_t limit = 0x7F7FFFFF;  // the largest finite magnitude
  const int64_t clamped = at < 0 ? 0 : (at > limit ? limit : at);
  return static_cast<uint32_t>(clamped) | sign;
}

// 1. Every exponent field (0 = the subnormals, which are normal doubles) with 2^15
//    significands spread over the fraction, both signs.
constexpr uint64_t kPerExponent = 1u << 15;
constexpr uint64_t kSpread = 255 * kPerExponent;
// 2. The halves at the third decimal, (2i + 1) / 2000 below 10000: all of them up to 16,
//    every 13th above, each with its neighbours -1, 0, +1.
constexpr uint64_t kDenseHalves = 16000;
constexpr uint64_t kHalfStride = 13;
constexpr uint64_t kSparseHalves = (10000000 - kDenseHalves) / kHalfStride;
constexpr uint64_t kFixedHalves = 3 * (kDenseHalves + kSparseHalves);
// 3. The halves at the fourth significant digit, (2j + 1) / 2 * 10^(E - 3) for
//    j = 1000..9999 and every decimal power E from -46 to 38 (the carries 9.9995E
//    included), each with its neighbours -1, 0, +1.
constexpr int kLowPower = -46;
constexpr int kPowers = 38 - kLowPower + 1;
constexpr uint64_t kExponentHalves = 3ull * 9000 * kPowers;
// 4. The form switches and powers of ten: 0.0001, 0.0005, 10000, 99995 and 10^E,
//    each with 16 neighbours on either side.
constexpr double kSwitches[] = {0.0001, 0.0005, 0.00005, 10000.0, 99995.0, 9999.9995, 0.0009995};
constexpr uint64_t kSwitchCount = sizeof(kSwitches) / sizeof(kSwitches[0]) + kPowers;
constexpr uint64_t kSwitchItems = 33 * kSwitchCount;

double Pow10Double(int n) {
  // Exact enough for picking a neighbourhood; the neighbours cover the error.
  return std::pow(10.0, n);
}

}  // namespace

uint64_t SampleSize() { return kSpread + kFixedHalves + kExponentHalves + kSwitchItems; }

uint32_t SamplePattern(uint64_t index) {
  uint64_t i = index;
  if (i < kSpread) {
    const uint32_t exponent = static_cast<uint32_t>(i / kPerExponent);
    const uint32_t slot = static_cast<uint32_t>(i % kPerExponent);
    const uint32_t h = Mix(index);
    uint32_t fraction = (slot << 8) | (h & 0xFFu);
    if (slot == 0) {
      fraction = 0;
    } else if (slot == kPerExponent - 1) {
      fraction = 0x7FFFFF;
    }
    return ((h >> 8) & 1u) << 31 | exponent << 23 | fraction;
  }
  i -= kSpread;
  if (i < kFixedHalves) {
    const uint64_t boundary = i / 3;
    const int offset = static_cast<int>(i % 3) - 1;
    const uint64_t half = boundary < kDenseHalves ? boundary : kDenseHalves + (boundary - kDenseHalves) * kHalfStride;
    return Near(static_cast<double>(2 * half + 1) / 2000.0, offset, index);
  }
  i -= kFixedHalves;
  if (i < kExponentHalves) {
    const uint64_t boundary = i / 3;
    const int offset = static_cast<int>(i % 3) - 1;
    const int power = kLowPower + static_cast<int>(boundary / 9000);
    const uint64_t j = 1000 + boundary % 9000;
    return Near(static_cast<double>(2 * j + 1) * 0.5 * Pow10Double(power - 3), offset, index);
  }
  i -= kExponentHalves;
  const uint64_t which = i / 33;
  const int offset = static_cast<int>(i % 33) - 16;
  const double b = which < kSwitchCount - kPowers ? kSwitches[which]
                                                  : Pow10Double(kLowPower + static_cast<int>(which - (kSwitchCount - kPowers)));
  return Near(b, offset, index);
}

uint64_t CompareWithReference(PatternSource source, uint64_t first, uint64_t last, int precision,
                              unsigned threads) {
  if (threads == 0) {
    threads = 1;
  }
  std::atomic<uint64_t> mismatches{0};
  std::mutex reportLock;
  int reported = 0;
  auto work = [&](uint64_t from, uint64_t to) {
    uint64_t bad = 0;
    char got[80];
    char want[128];
    for (uint64_t index = from; index < to; ++index) {
      const uint32_t bits = source(index);
      const double v = static_cast<double>(std::bit_cast<float>(bits));
      FormatRealG(v, precision, true, got, sizeof got);
      ReferenceFormatG(bits, precision, want);
      bool same = std::strcmp(got, want) == 0;
      if (same && ((bits >> 23) & 0xFF) != 0xFF) {
        HelperFormatG(v, precision, want);
        same = std::strcmp(got, want) == 0;
      }
      if (same && ((bits >> 23) & 0xFF) != 0xFF) {
        const DecimalDigits d = ToDecimalDigits(v);
        const ReferenceDigits r = ReferenceDecimal(bits);
        uint64_t value = 0;
        for (int k = 0; k < 16; ++k) {
          value = value * 10 + static_cast<uint64_t>(k < d.count ? d.digits[k] - '0' : 0);
        }
        const bool zero = d.count == 1 && d.digits[0] == '0';
        same = static_cast<int>(std::strlen(d.digits)) == d.count && d.decimalExponent == r.exponent &&
               (r.digits16 == 0 ? zero && d.sign == ' ' : value == r.digits16 && (d.sign == '-') == r.negative);
        if (!same) {
          std::snprintf(want, sizeof want, "digits %c%llu e%d", r.negative ? '-' : '+',
                        static_cast<unsigned long long>(r.digits16), r.exponent);
          std::snprintf(got, sizeof got, "digits %c%s e%d", d.sign, d.digits, d.decimalExponent);
        }
      }
      if (!same) {
        ++bad;
        std::lock_guard<std::mutex> guard(reportLock);
        if (reported < 20) {
          ++reported;
          std::fprintf(stderr, "0x%08X (%.9g): got \"%s\", want \"%s\"\n", static_cast<unsigned>(bits),
                       static_cast<double>(std::bit_cast<float>(bits)), got, want);
        }
      }
    }
    mismatches += bad;
  };
  // Work is handed out in chunks, since the cost varies with the exponent.
  constexpr uint64_t kChunk = 1u << 16;
  std::atomic<uint64_t> next{first};
  auto worker = [&] {
    for (;;) {
      const uint64_t from = next.fetch_add(kChunk);
      if (from >= last) {
        return;
      }
      work(from, last - from < kChunk ? last : from + kChunk);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back(worker);
  }
  for (std::thread& th : pool) {
    th.join();
  }
  return mismatches.load();
}
