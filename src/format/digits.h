// The decimal building blocks every reader and writer of numbers shares: powers of ten, the
// two-digit texts, the conversion of eight digit bytes at once and the digit writers that fill
// a field from its right end.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace dv98 {

// 10^n for n = 0..19, every power of ten a 64-bit word holds.
inline constexpr std::uint64_t kPow10[20] = {1ULL,
                                             10ULL,
                                             100ULL,
                                             1000ULL,
                                             10000ULL,
                                             100000ULL,
                                             1000000ULL,
                                             10000000ULL,
                                             100000000ULL,
                                             1000000000ULL,
                                             10000000000ULL,
                                             100000000000ULL,
                                             1000000000000ULL,
                                             10000000000000ULL,
                                             100000000000000ULL,
                                             1000000000000000ULL,
                                             10000000000000000ULL,
                                             100000000000000000ULL,
                                             1000000000000000000ULL,
                                             10000000000000000000ULL};

// 10^n as doubles for n = 0..22, every power of ten a double holds exactly: a count divided
// or multiplied by one of them is correctly rounded.
inline constexpr double kPow10Real[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The texts "00" to "99", two characters each.
inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of v (1 for 0).
constexpr int digit_count(std::uint64_t v) {
  int n = 1;
  while (n < 20 && v >= kPow10[n]) ++n;
  return n;
}

// Writes the decimal digits of v ending just before `end`; returns the first digit written.
constexpr char* digits_backward(char* end, std::uint64_t v) {
  while (v >= 100) {
    const auto pair = static_cast<unsigned>(v % 100) * 2U;
    v /= 100;
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
  }
  if (v >= 10) {
    const auto pair = static_cast<unsigned>(v) * 2U;
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// Writes exactly n digits of v (leading zeros kept, higher digits dropped) ending just before
// `end`; returns the first digit written.
constexpr char* fixed_digits_backward(char* end, std::uint64_t v, int n) {
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const auto pair = static_cast<unsigned>(v % 100) * 2U;
    v /= 100;
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
  }
  if (i < n) *--end = static_cast<char>('0' + v % 10);
  return end;
}

// The 8 bytes at p as a word whose lowest byte is p[0], whatever the byte order.
inline std::uint64_t load_eight(const char* p) {
  std::uint64_t c = 0;
  std::memcpy(&c, p, 8);
  if constexpr (std::endian::native == std::endian::big) c = __builtin_bswap64(c);
  return c;
}

// The 8-digit number whose digits, first one first, are the low halves of the bytes of
// `chunk` from its lowest byte up (as load_eight gives a text of digits).
constexpr std::uint64_t eight_digits(std::uint64_t chunk) {
  chunk = ((chunk & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8U;               // 10 * 256 + 1: pairs
  chunk = ((chunk & 0x00FF00FF00FF00FFULL) * 6553601) >> 16U;           // 100 * 65536 + 1: fours
  return ((chunk & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32U;  // 10000 * 2^32 + 1
}

}  // namespace dv98
