// Reading integer and real text from fixed-column fields and free value lists.
//
// Blanks anywhere in a field are ignored. A character that does not belong in the number is
// reported through `on_invalid(offset, byte)` and then read as the digit 0, so the value is the
// one the field would give with that character replaced by 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace dv98 {

namespace text_read_detail {
double assemble_real(bool negative, std::uint64_t mantissa, int mantissa_digits, long exp10);
}

// Integer text: [sign] digits. A field of blanks, zeros and one sign only reads as 0.
template <class OnInvalid>
std::int64_t read_int_text(std::string_view text, OnInvalid&& on_invalid) {
  bool negative = false;
  bool sign_seen = false;
  bool digit_seen = false;
  std::uint64_t mag = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c == ' ') {
      continue;
    } else if ((c == '+' || c == '-') && !sign_seen && !digit_seen) {
      sign_seen = true;
      negative = c == '-';
      continue;
    } else {
      on_invalid(i, static_cast<unsigned char>(c));
      digit = 0;
    }
    digit_seen = true;
    if (mag < 100000000000000000ULL) mag = mag * 10U + static_cast<unsigned>(digit);
  }
  const auto v = static_cast<std::int64_t>(mag);
  return negative ? -v : v;
}

// Real text with `implied` decimals when the text has no decimal point. Exponents: E, D or Q
// (either case) with optional sign and digits, after the digits or the point, or a sign
// directly after the digits. At most 17 significant digits take part; the result is the
// nearest double, and a value beyond the double range reads as the largest finite double of
// its sign.
template <class OnInvalid>
double read_real_text(std::string_view text, int implied, OnInvalid&& on_invalid) {
  enum class Part { kMantissa, kExpStart, kExpDigits };
  Part part = Part::kMantissa;
  bool negative = false;
  bool sign_seen = false;
  bool digit_seen = false;
  bool point_seen = false;
  bool exp_negative = false;
  std::uint64_t mant = 0;
  int mant_digits = 0;  // significant digits kept in `mant`
  long exp10 = 0;       // decimal exponent adjustment from digit positions
  long exp_value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ') continue;
    if (part == Part::kMantissa) {
      if (c == '.' && !point_seen) {
        point_seen = true;
        continue;
      }
      if (c == '+' || c == '-') {
        if (!sign_seen && !digit_seen && !point_seen) {
          sign_seen = true;
          negative = c == '-';
          continue;
        }
        if (digit_seen) {  // a sign right after the digits starts the exponent
          exp_negative = c == '-';
          part = Part::kExpDigits;
          continue;
        }
      } else if ((c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') &&
                 (digit_seen || point_seen)) {
        // An exponent follows the digits or the point; a letter before both is an invalid
        // character and reads as the digit 0 below.
        part = Part::kExpStart;
        continue;
      }
      if (c < '0' || c > '9') {
        on_invalid(i, static_cast<unsigned char>(c));
        c = '0';
      }
      digit_seen = true;
      const unsigned digit = static_cast<unsigned>(c - '0');
      if (mant_digits == 0 && digit == 0) {
        if (point_seen) --exp10;  // a leading zero after the point shifts the value
        continue;
      }
      if (mant_digits < 17) {
        mant = mant * 10U + digit;
        ++mant_digits;
        if (point_seen) --exp10;
      } else if (!point_seen) {
        ++exp10;  // a dropped integer digit still counts for the magnitude
      }
      continue;
    }
    if (part == Part::kExpStart && (c == '+' || c == '-')) {
      exp_negative = c == '-';
      part = Part::kExpDigits;
      continue;
    }
    if (c < '0' || c > '9') {
      on_invalid(i, static_cast<unsigned char>(c));
      c = '0';
    }
    part = Part::kExpDigits;
    if (exp_value < 100000) exp_value = exp_value * 10 + (c - '0');
  }
  if (!point_seen) exp10 -= implied;
  exp10 += exp_negative ? -exp_value : exp_value;
  return text_read_detail::assemble_real(negative, mant, mant_digits, exp10);
}

// Convenience forms that ignore invalid characters (they still read as 0).
std::int64_t read_int_text(std::string_view text);
double read_real_text(std::string_view text, int implied);

}  // namespace dv98
