// The fixed-column field writers. Each writes exactly its field's width and returns the end;
// a number that does not fit fills its field with '*'. The common paths round exactly on
// integers and allocate nothing; the rest takes the exact decimal path of decimal.h.
#include "format/fixed_write.h"

#include <cmath>
#include <cstring>

#include "format/decimal.h"
#include "format/digits.h"

namespace dv98 {
namespace {

// At most this many significant digits are produced by Fw.d; further positions print as 0.
constexpr int kMaxSignificant = 16;

char* fill(char* dst, char c, int w) {
  std::memset(dst, c, static_cast<std::size_t>(w));
  return dst + w;
}

// The rounded magnitude as an integer count of 10^-d units, computed exactly from the double's
// mantissa and exponent. Returns false when the exact path does not apply (d too large, or
// more digits than the significance limit allows).
bool scaled_magnitude(double ax, int d, std::uint64_t& out) {
  if (d < 0 || d > 19) return false;  // 10^d must be in kPow10 for the caller
  return round_scaled(ax, d, out) && out < kPow10[kMaxSignificant];
}

// Lays out sign, integer digits, point and fraction digits from a decimal digit string whose
// last digit has weight 10^-d.
char* layout_fixed(char* dst, bool negative, const std::string& digits, int w, int d) {
  const bool is_zero = digits.find_first_not_of('0') == std::string::npos;
  const int nd = static_cast<int>(digits.size());
  const int int_digits = nd > d ? nd - d : 0;  // 0 when the magnitude is below 1
  const bool sign = negative && !is_zero;
  const int core = (sign ? 1 : 0) + int_digits + 1 + d;
  if (core > w) return fill(dst, '*', w);
  const bool lead_zero = int_digits == 0 && core < w;
  const int len = core + (lead_zero ? 1 : 0);
  char* p = fill(dst, ' ', w - len);
  if (sign) *p++ = '-';
  if (lead_zero) *p++ = '0';
  for (int i = 0; i < int_digits; ++i) *p++ = digits[static_cast<std::size_t>(i)];
  *p++ = '.';
  for (int i = 0; i < d; ++i) {
    const int idx = nd - d + i;
    *p++ = idx >= 0 ? digits[static_cast<std::size_t>(idx)] : '0';
  }
  return dst + w;
}

// The general path: exact decimal rounding with the significance limit applied.
char* put_fixed_slow(char* dst, double x, int w, int d) {
  const bool negative = std::signbit(x);
  if (x == 0.0) return layout_fixed(dst, false, "0", w, d);
  Decimal r = round_at(x, -d);
  std::string digits = r.digits;
  if (digits != "0" && static_cast<int>(digits.size()) > kMaxSignificant) {
    // Too many significant digits: round to the limit and write the rest as zeros.
    Decimal s = round_significant(x, kMaxSignificant);
    digits = s.digits + std::string(static_cast<std::size_t>(s.exponent + d), '0');
  }
  return layout_fixed(dst, negative, digits, w, d);
}

}  // namespace

char* put_blanks(char* dst, int w) { return fill(dst, ' ', w); }

// An empty view may have no data pointer, which memcpy must not be given even for 0 bytes.
char* put_text(char* dst, std::string_view text) {
  if (!text.empty()) std::memcpy(dst, text.data(), text.size());
  return dst + text.size();
}

char* put_alpha(char* dst, std::string_view text, int w) {
  const int len = static_cast<int>(text.size());
  if (w <= len) {
    if (!text.empty()) std::memcpy(dst, text.data(), static_cast<std::size_t>(w));
    return dst + w;
  }
  char* p = fill(dst, ' ', w - len);
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  return dst + w;
}

char* put_int(char* dst, std::int64_t value, int w) {
  const bool negative = value < 0;
  const std::uint64_t mag =
      negative ? ~static_cast<std::uint64_t>(value) + 1U : static_cast<std::uint64_t>(value);
  const int len = digit_count(mag) + (negative ? 1 : 0);
  if (len > w) return fill(dst, '*', w);
  fill(dst, ' ', w - len);
  char* first = digits_backward(dst + w, mag);
  if (negative) first[-1] = '-';
  return dst + w;
}

char* put_fixed(char* dst, double x, int w, int d) {
  if (!std::isfinite(x)) {
    const bool neg = std::signbit(x);
    const std::string_view word = std::isnan(x) ? "NaN" : "Inf";
    const int len = 3 + (neg ? 1 : 0);
    if (len > w) return fill(dst, '*', w);
    char* p = dst;
    if (neg) *p++ = '-';
    p = put_text(p, word);
    fill(p, ' ', w - len);
    return dst + w;
  }
  std::uint64_t q = 0;
  if (!scaled_magnitude(std::fabs(x), d, q)) return put_fixed_slow(dst, x, w, d);
  const bool sign = std::signbit(x) && q != 0;
  const std::uint64_t int_part = q / kPow10[d];
  const int int_digits = int_part != 0 ? digit_count(int_part) : 0;
  const int core = (sign ? 1 : 0) + int_digits + 1 + d;
  if (core > w) return fill(dst, '*', w);
  const bool lead_zero = int_digits == 0 && core < w;
  const int len = core + (lead_zero ? 1 : 0);
  fill(dst, ' ', w - len);
  char* end = dst + w;
  // Fraction digits, then the point, then the integer digits, written from the right.
  end = fixed_digits_backward(end, q - int_part * kPow10[d], d);
  *--end = '.';
  if (int_digits != 0) end = digits_backward(end, int_part);
  if (lead_zero) *--end = '0';
  if (sign) *--end = '-';
  return dst + w;
}

}  // namespace dv98
