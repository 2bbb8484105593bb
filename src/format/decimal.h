// Exact decimal rounding of binary doubles.
//
// Every number the program prints is rounded on the exact value the double holds, with an
// exact halfway case rounded away from zero. These helpers give the rounded digits as an
// integer string plus a power of ten, for any finite double.
#pragma once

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

// Decimal exponent of |x| (floor(log10|x|)), exact, for finite non-zero x.
int decimal_exponent(double x);

}  // namespace dv98
