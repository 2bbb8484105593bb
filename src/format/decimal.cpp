// Exact decimal expansion and rounding of doubles, on strings of digits: no step rounds on a
// binary approximation, so every printed number is the correctly rounded text of the value its
// double holds.
#include "format/decimal.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace dv98 {
namespace {

// The exact decimal expansion of |x|: integer digits and fraction digits, no rounding.
// A double is m * 2^e with m odd; its expansion ends after max(0, -e) fraction digits.
struct Exact {
  std::string int_part;   // no leading zeros, "" when |x| < 1
  std::string frac_part;  // trailing zeros removed
};

Exact exact_expansion(double x) {
  x = std::fabs(x);
  int e = 0;
  double m = std::frexp(x, &e);  // x = m * 2^e, 0.5 <= m < 1
  // Scale the mantissa to an odd integer to find the number of fraction digits needed.
  auto mant = static_cast<std::uint64_t>(std::ldexp(m, 53));
  int exp2 = e - 53;
  if (mant != 0) {
    while ((mant & 1U) == 0) {
      mant >>= 1U;
      ++exp2;
    }
  }
  const int precision = exp2 < 0 ? -exp2 : 0;
  std::string buf(static_cast<std::size_t>(precision) + 330, '\0');
  auto res =
      std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, precision);
  buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
  Exact out;
  const auto dot = buf.find('.');
  out.int_part = buf.substr(0, dot);
  if (dot != std::string::npos) out.frac_part = buf.substr(dot + 1);
  while (!out.frac_part.empty() && out.frac_part.back() == '0') out.frac_part.pop_back();
  std::size_t lead = 0;
  while (lead < out.int_part.size() && out.int_part[lead] == '0') ++lead;
  out.int_part.erase(0, lead);
  return out;
}

// Adds one unit in the last place of a digit string; may grow it by one digit.
void increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  std::string grown(1, '1');
  grown += digits;
  digits.swap(grown);
}

void strip_leading_zeros(std::string& digits) {
  const auto first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? std::string(1, '0') : digits.substr(first);
}

}  // namespace

Decimal round_at(double x, int position) {
  const Exact ex = exact_expansion(x);
  // All digits of the exact value as one string with a known power of ten for its last digit.
  std::string all = ex.int_part + ex.frac_part;
  const int last_exp = -static_cast<int>(ex.frac_part.size());
  Decimal out;
  out.exponent = position;
  if (position <= last_exp) {
    // No digit is dropped: pad with zeros down to the requested position.
    all.append(static_cast<std::size_t>(last_exp - position), '0');
    out.digits = all;
    strip_leading_zeros(out.digits);
    return out;
  }
  // Keep the digits whose power of ten is >= position; the rest decide the rounding.
  const auto dropped = static_cast<std::size_t>(position - last_exp);
  std::string kept(1, '0');
  char first_dropped = '0';
  if (dropped == all.size()) {
    first_dropped = all[0];
  } else if (dropped < all.size()) {
    kept.append(all, 0, all.size() - dropped);
    first_dropped = all[all.size() - dropped];
  }
  // Round half away from zero: the first dropped digit decides (>= 5 rounds up).
  if (first_dropped >= '5') increment(kept);
  strip_leading_zeros(kept);
  out.digits = kept;
  return out;
}

int decimal_exponent(double x) {
  const Exact ex = exact_expansion(x);
  if (!ex.int_part.empty()) return static_cast<int>(ex.int_part.size()) - 1;
  std::size_t zeros = 0;
  while (zeros < ex.frac_part.size() && ex.frac_part[zeros] == '0') ++zeros;
  return -static_cast<int>(zeros) - 1;
}

Decimal round_significant(double x, int significant) {
  const int e10 = decimal_exponent(x);
  Decimal out = round_at(x, e10 - significant + 1);
  if (static_cast<int>(out.digits.size()) > significant) {
    // Rounding carried into a new leading digit (9.99.. -> 10.0..): drop the last zero.
    out.digits.pop_back();
    ++out.exponent;
  }
  return out;
}

std::string round_trip_text(double x) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

}  // namespace dv98
