// Fast reading of fields in their plain form: leading blanks, an optional minus sign, digits
// and (for reals) one decimal point, up to the end of the field. Nearly every field of a real
// input file has this form; anything else returns false and goes to the general reader, which
// gives the same value for plain fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/digits.h"

namespace dv98 {

// The leading blanks and an optional minus sign of p[0, n): the index after them.
inline std::size_t plain_lead(const char* p, std::size_t n, bool& negative) {
  std::size_t i = 0;
  while (i < n && p[i] == ' ') ++i;
  negative = i < n && p[i] == '-';
  return negative ? i + 1 : i;
}

inline bool plain_int_field(const char* p, std::size_t n, std::int64_t& out) {
  bool negative = false;
  std::size_t i = plain_lead(p, n, negative);
  if (i == n || n > 18) return i == n && n <= 18 ? (out = 0, true) : false;
  std::int64_t v = 0;
  for (; i < n; ++i) {
    const unsigned digit = static_cast<unsigned char>(p[i]) - static_cast<unsigned>('0');
    if (digit > 9) return false;
    v = v * 10 + static_cast<std::int64_t>(digit);
  }
  out = negative ? -v : v;
  return true;
}

inline bool plain_real_field(const char* p, std::size_t n, int implied, double& out) {
  if (n > 15 || implied > 15) return false;
  bool negative = false;
  std::size_t i = plain_lead(p, n, negative);
  std::uint64_t mant = 0;
  int frac = -1;  // digits after the point, -1 while no point was seen
  for (; i < n; ++i) {
    const unsigned digit = static_cast<unsigned char>(p[i]) - static_cast<unsigned>('0');
    if (digit <= 9) {
      mant = mant * 10U + digit;
      if (frac >= 0) ++frac;
    } else if (p[i] == '.' && frac < 0) {
      frac = 0;
    } else {
      return false;
    }
  }
  // At most 15 digits: the mantissa and the power of ten are exact, so one division gives
  // the nearest double.
  const double v = static_cast<double>(mant) / kPow10Real[frac < 0 ? implied : frac];
  out = negative ? -v : v;
  return true;
}

// A real field of width W whose decimal point stands where D decimals put it ("  0.123456" in
// F10.6): the common form, read with fixed-count loops into its signed count of 10^-D units
// and its sign. Returns false for any other form.
template <int W, int D>
inline bool point_field_units(const char* p, std::int64_t& units, bool& negative) {
  static_assert(W <= 15 && D >= 1 && D < W);
  constexpr std::uint64_t kScale = kPow10[D];
  constexpr int kPoint = W - D - 1;
  if (p[kPoint] != '.') return false;
  unsigned bad = 0;
  std::uint64_t frac = 0;
  if constexpr (D <= 8 && W >= 8) {
    // The D fraction digits end the field: read the last 8 bytes at once, put '0' in place
    // of the bytes before the fraction, check that all 8 are digits, and convert them.
    constexpr std::uint64_t kHead = (std::uint64_t{1} << (8 * (8 - D))) - 1;
    std::uint64_t chunk = load_eight(p + W - 8);
    chunk = (chunk & ~kHead) | (0x3030303030303030ULL & kHead);
    // Every byte is 0x30..0x39: high nibble 3, and still 3 after adding 6.
    const std::uint64_t nibbles = (chunk & 0xF0F0F0F0F0F0F0F0ULL) |
                                  (((chunk + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4U);
    if (nibbles != 0x3333333333333333ULL) return false;
    frac = eight_digits(chunk);
  } else {
    for (int i = kPoint + 1; i < W; ++i) {
      const unsigned digit = static_cast<unsigned char>(p[i]) - static_cast<unsigned>('0');
      bad |= static_cast<unsigned>(digit > 9);
      frac = frac * 10U + digit;
    }
  }
  auto i = static_cast<int>(plain_lead(p, kPoint, negative));
  std::uint64_t whole = 0;
  for (; i < kPoint; ++i) {
    const unsigned digit = static_cast<unsigned char>(p[i]) - static_cast<unsigned>('0');
    bad |= static_cast<unsigned>(digit > 9);
    whole = whole * 10U + digit;
  }
  if (bad != 0) return false;
  const auto magnitude = static_cast<std::int64_t>(whole * kScale + frac);
  units = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace dv98
