// An exact reference for Fw.d fields, shared by the format tests and the fuzz targets: the
// field worked out from the exact decimal expansion of the double, by the rounding rules
// written out plainly (half away from zero at d decimals, at most 16 significant digits, no
// sign on a value that rounds to zero, the leading 0 only where a column is free).
#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace dv98::test {

// Adds one unit in the last place of a digit string (it may grow by a leading 1).
inline void increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// Fw.d from the exact decimal expansion of x: every finite double has at most 1074 fraction
// digits, so 1100 fixed digits from to_chars are its exact value.
inline std::string reference_fixed(double x, int w, int d) {
  if (!std::isfinite(x)) {
    std::string t = std::signbit(x) ? "-" : "";
    t += std::isnan(x) ? "NaN" : "Inf";
    if (static_cast<int>(t.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    t.resize(static_cast<std::size_t>(w), ' ');
    return t;
  }
  char buf[1500];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, 1100);
  const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t dot = s.find('.');
  std::string all(s.substr(0, dot));  // integer digits, then every fraction digit
  all.append(s.substr(dot + 1));
  const std::size_t int_len = dot;
  // Digits kept: down to 10^-d, but never more than 16 significant ones.
  std::size_t keep = int_len + static_cast<std::size_t>(d);
  const std::size_t first = all.find_first_not_of('0');
  if (first != std::string::npos && keep > first + 16) keep = first + 16;
  std::string r = all.substr(0, keep);
  if (all[keep] >= '5') increment(r);  // halfway or more: away from zero
  r.append(int_len + static_cast<std::size_t>(d) - keep, '0');
  std::string int_digits = r.substr(0, r.size() - static_cast<std::size_t>(d));
  const std::string frac = r.substr(r.size() - static_cast<std::size_t>(d));
  int_digits.erase(0, int_digits.find_first_not_of('0'));  // "" below 1
  const bool minus = std::signbit(x) && r.find_first_not_of('0') != std::string::npos;
  std::string text = (minus ? "-" : "") + int_digits + "." + frac;
  if (static_cast<int>(text.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  if (int_digits.empty() && static_cast<int>(text.size()) < w) {
    text = (minus ? "-0." : "0.") + frac;
  }
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

}  // namespace dv98::test
