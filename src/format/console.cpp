// The console's number texts and the assembly of a console line. A real is rounded on the
// exact value of its double; -0.0 prints as 0.0; NaN and the infinities print as words.
#include "format/console.h"

#include <cmath>

#include "format/decimal.h"

namespace dv98 {
namespace {

std::string real_text(double x, int significant, int fixed_digits) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  const double ax = std::fabs(x);
  std::string out = (x < 0) ? "-" : "";
  if (ax == 0.0) {
    out.clear();  // -0.0 prints like 0.0
    out += "0.";
    out.append(static_cast<std::size_t>(significant - 1), '0');
    out += "E+00";
    return out;
  }
  const Decimal r = round_significant(ax, significant);
  // Exponent of the leading digit after rounding.
  const int e10 = r.exponent + significant - 1;
  if (ax >= 0.1 && e10 < fixed_digits) {
    if (e10 < 0) {
      // Below 1 after the rounding: a 0, the point and the `significant` rounded digits (the
      // value lies in [0.1, 1), so they are its first `significant` decimals). A value that
      // rounds up to 1.0 has e10 = 0 and takes the form below, "1.000...".
      return out + "0." + r.digits;
    }
    const auto int_digits = static_cast<std::size_t>(e10 + 1);
    return out + r.digits.substr(0, int_digits) + "." + r.digits.substr(int_digits);
  }
  out += r.digits.substr(0, 1);
  out += '.';
  out += r.digits.substr(1);
  out += 'E';
  out += e10 < 0 ? '-' : '+';
  const int ae = e10 < 0 ? -e10 : e10;
  if (ae < 10) out += '0';
  out += std::to_string(ae);
  return out;
}

}  // namespace

std::string real64_text(double x) { return real_text(x, 16, 16); }
std::string real32_text(float x) { return real_text(static_cast<double>(x), 9, 9); }

ConsoleLine::ConsoleLine() : line_(" ") {}

ConsoleLine& ConsoleLine::text(std::string_view s) {
  if (pending_blank_) line_ += ' ';
  pending_blank_ = false;
  line_ += s;
  return *this;
}

ConsoleLine& ConsoleLine::numeric(std::string_view digits) {
  // One blank before a number that follows a character item, or the separator after the
  // previous number.
  if (line_.size() > 1 || pending_blank_) line_ += ' ';
  line_ += digits;
  pending_blank_ = false;
  // The separator is written only if another item follows.
  pending_blank_ = true;
  return *this;
}

ConsoleLine& ConsoleLine::integer(std::int64_t v) { return numeric(std::to_string(v)); }
ConsoleLine& ConsoleLine::real64(double v) { return numeric(real64_text(v)); }
ConsoleLine& ConsoleLine::real32(float v) { return numeric(real32_text(v)); }

std::string ConsoleLine::str() const { return line_; }

}  // namespace dv98
