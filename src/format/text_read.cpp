// Integer and real fields read from their text. A real's digits are gathered as an integer
// mantissa and a power of ten, from which its double is made; blanks are skipped wherever they
// stand, and an invalid character is reported and read as the digit 0.
#include "format/text_read.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "format/digits.h"

namespace dv98 {
namespace text_read_detail {

double assemble_real(bool negative, std::uint64_t mantissa, int mantissa_digits, long exp10) {
  if (mantissa == 0) return negative ? -0.0 : 0.0;
  double v = 0.0;
  if (mantissa < (1ULL << 53U) && exp10 >= -22 && exp10 <= 22) {
    // Both operands are exact, so one correctly rounded operation gives the nearest double.
    const auto m = static_cast<double>(mantissa);
    v = exp10 < 0 ? m / kPow10Real[-exp10] : m * kPow10Real[exp10];
  } else {
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "%llue%ld",
                                static_cast<unsigned long long>(mantissa), exp10);
    auto res = std::from_chars(buf, buf + n, v);
    if (res.ec == std::errc::result_out_of_range) {
      // Decide between overflow and underflow from the decimal magnitude.
      const long magnitude = exp10 + mantissa_digits - 1;
      v = magnitude > 0 ? std::numeric_limits<double>::max() : 0.0;
    }
  }
  return negative ? -v : v;
}

}  // namespace text_read_detail

std::int64_t read_int_text(std::string_view text) {
  return read_int_text(text, [](std::size_t, unsigned char) {});
}

double read_real_text(std::string_view text, int implied) {
  return read_real_text(text, implied, [](std::size_t, unsigned char) {});
}

}  // namespace dv98
