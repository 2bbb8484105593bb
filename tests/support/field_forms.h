// Field routines only the tests use: the double of a real field with its point in place, and
// Fw.3 of a count of millionths by the integer rounding alone, for every count. They state the
// rules the program's fast paths take apart (point_field_units, put_thousandths_w) in one
// piece, so that the tests can hold those paths against them.
#pragma once

#include <cstdint>
#include <cstring>

#include "format/digits.h"
#include "format/fixed_fast.h"
#include "format/plain_fields.h"

namespace dv98::test {

// The field point_field_units<W, D> reads, as a double: the count of units divided by 10^D,
// correctly rounded (both are exact, so one division gives the nearest double).
template <int W, int D>
inline bool point_field(const char* p, double& out) {
  std::int64_t units = 0;
  bool negative = false;
  if (!point_field_units<W, D>(p, units, negative)) return false;
  const double v = static_cast<double>(units < 0 ? -units : units) / kPow10Real[D];
  out = negative ? -v : v;
  return true;
}

// Fw.3 of the double nearest micro / 10^6, for a count of millionths that does not end in
// 500: rounding that double to thousandths is then the integer rounding of micro / 1000 (the
// double lies within far less than a millionth of micro / 10^6, and no rounding boundary is
// nearer than one millionth). Gives exactly what put_fixed_w<W, 3> gives for that double.
template <int W>
inline char* put_micro_f3_w(char* dst, std::int64_t micro) {
  if constexpr (W >= 5 && W <= 11) {
    // The common case from the text tables.
    if (micro >= -999999999 && micro <= 999999999) {
      if (char* end = put_thousandths_w<W>(dst, static_cast<std::int32_t>(micro))) return end;
    }
  }
  const std::int64_t magnitude = micro < 0 ? -micro : micro;
  const std::int64_t q = (magnitude + 500) / 1000;
  const bool negative = micro < 0 && q != 0;  // what rounds to 0 shows no sign
  if (q == 0) return put_fixed_w<W, 3>(dst, 0.0);
  const auto mag = static_cast<std::uint64_t>(q);
  const std::uint64_t int_part = mag / 1000;
  const int int_digits = int_part != 0 ? digit_count(int_part) : 0;
  const int core = (negative ? 1 : 0) + int_digits + 1 + 3;
  if (core > W) {
    std::memset(dst, '*', W);
    return dst + W;
  }
  std::memset(dst, ' ', W);
  char* p = fixed_digits_backward(dst + W, mag - int_part * 1000, 3);
  *--p = '.';
  if (int_digits != 0) {
    p = digits_backward(p, int_part);
  } else if (core < W) {
    *--p = '0';
  }
  if (negative) *--p = '-';
  return dst + W;
}

}  // namespace dv98::test
