// The code a stored field holds. A field in the plain form of its column ("  0.123456",
// " -2536.598") is held as its count of units (millionths for the values, thousandths for the
// coordinates): the double read from the text is that count divided by 10^6 (or 10^3),
// correctly rounded, and that division gives the same double back. Any other value (an
// exponent form, more decimals, -0.0, a value out of range) is kept as a double beside the
// table, and the field holds its index there, coded below -kPlainLimit.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace dv98 {

using ValueCode = std::int32_t;

// A plain field has at most nine digits, so its count of units lies within +-kPlainLimit.
inline constexpr ValueCode kPlainLimit = 999999999;
// Code of the other-form value with index i: kOtherBase - i.
inline constexpr ValueCode kOtherBase = -kPlainLimit - 1;
// The most other-form values the codes can name.
inline constexpr std::int64_t kOtherCodes = std::int64_t{kOtherBase} - INT32_MIN + 1;

inline constexpr bool is_plain(ValueCode code) { return code >= -kPlainLimit; }
inline constexpr std::size_t other_index(ValueCode code) {
  return static_cast<std::size_t>(std::int64_t{kOtherBase} - code);
}
inline constexpr ValueCode other_code(std::size_t index) {
  return static_cast<ValueCode>(std::int64_t{kOtherBase} - static_cast<std::int64_t>(index));
}

// Units per whole of a field with `decimals` implied decimals: 10^6 for values, 10^3 for
// coordinates.
inline constexpr double units_per_whole(int decimals) { return decimals == 6 ? 1e6 : 1e3; }

// The value of a plain code, or of any count of units of that size: the count over
// 10^decimals, correctly rounded (both are exact doubles). Every count of millionths or
// thousandths becomes its double here.
inline double plain_code_value(std::int64_t units, int decimals) {
  return static_cast<double>(units) / units_per_whole(decimals);
}

// The plain code of `v`: true, with its count of 10^-decimals units in `out`, when the double
// is exactly that count's value (never for -0.0, which a count cannot hold).
inline bool plain_code_of(double v, int decimals, ValueCode& out) {
  const double unit = units_per_whole(decimals);
  const double scaled = std::nearbyint(v * unit);
  if (!(std::fabs(scaled) <= kPlainLimit) || (v == 0.0 && std::signbit(v))) return false;
  const auto m = static_cast<ValueCode>(scaled);
  if (std::bit_cast<std::uint64_t>(m / unit) != std::bit_cast<std::uint64_t>(v)) return false;
  out = m;
  return true;
}

}  // namespace dv98
