// Exact decimal rounding of binary doubles.
//
// Every number the program prints is rounded on the exact value the double holds, with an
// exact halfway case rounded away from zero. These helpers give the rounded digits as an
// integer string plus a power of ten, for any finite double; round_scaled gives the same
// rounding as one integer where it fits a 64-bit word, which every fixed-column writer uses.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

namespace dv98 {

// A rounded decimal magnitude: value = digits * 10^exponent. `digits` has no leading zeros
// ("0" for zero).
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// |x| rounded to a multiple of 10^position (position -3 rounds to 3 decimals), halfway away
// from zero. x must be finite.
Decimal round_at(double x, int position);

// |x| rounded to `significant` significant digits, halfway away from zero. x must be finite and
// non-zero. The result always has exactly `significant` digits.
Decimal round_significant(double x, int significant);

// The shortest text that reads back as the same double (std::to_chars): "0.1", "1e-07",
// "-0", "inf", "nan".
std::string round_trip_text(double x);

// Decimal exponent of |x| (floor(log10|x|)), exact, for finite non-zero x.
int decimal_exponent(double x);

namespace decimal_detail {
// 5^n for n = 0..19: 10^n = 5^n * 2^n, and the 2^n is a shift.
struct Pow5 {
  std::uint64_t v[20] = {};
};
constexpr Pow5 make_pow5() {
  Pow5 t;
  t.v[0] = 1;
  for (int i = 1; i < 20; ++i) t.v[i] = t.v[i - 1] * 5;
  return t;
}
inline constexpr Pow5 kPow5 = make_pow5();
}  // namespace decimal_detail

// |x| * 10^d rounded to an integer, halfway away from zero, worked out exactly from the
// double's mantissa and exponent: true with that integer in `out`, false when it does not fit
// 64 bits. `ax` must be finite and not negative, and 0 <= d <= 19.
inline bool round_scaled(double ax, int d, std::uint64_t& out) {
  const auto bits = std::bit_cast<std::uint64_t>(ax);
  const int biased = static_cast<int>((bits >> 52U) & 0x7FFU);
  std::uint64_t mant = bits & ((std::uint64_t{1} << 52U) - 1U);
  int e2 = -1074;
  if (biased != 0) {
    mant |= std::uint64_t{1} << 52U;
    e2 = biased - 1075;
  }
  // |x| * 10^d = mant * 5^d * 2^(e2 + d), and mant * 5^d < 2^98.
  const unsigned __int128 n = static_cast<unsigned __int128>(mant) * decimal_detail::kPow5.v[d];
  const int shift = -(e2 + d);
  if (shift <= 0) {
    // An integer already: it fits when no bit is shifted beyond the word.
    if (-shift >= 64 || n >> static_cast<unsigned>(64 + shift) != 0) return false;
    out = static_cast<std::uint64_t>(n << static_cast<unsigned>(-shift));
    return true;
  }
  if (shift >= 127) {
    out = 0;  // far below half a unit
    return true;
  }
  const auto s = static_cast<unsigned>(shift);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
  const unsigned __int128 r = (n + half) >> s;  // halfway rounds away from zero
  if (r >> 64U != 0) return false;
  out = static_cast<std::uint64_t>(r);
  return true;
}

}  // namespace dv98
