// Field writers specialised for a width and decimal count known at compile time: the form
// used by the per-record output paths. They give exactly the characters of put_int and
// put_fixed (fixed_write.h) and fall back to them for anything unusual.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/value_code.h"
#include "format/decimal.h"
#include "format/digits.h"
#include "format/fixed_write.h"

namespace dv98 {
namespace fixed_fast_detail {

template <int W>
inline void blanks(char* dst) {
  std::memset(dst, ' ', W);
}

}  // namespace fixed_fast_detail

// nX for a compile-time count.
template <int N>
inline char* put_blanks_w(char* dst) {
  std::memset(dst, ' ', N);
  return dst + N;
}

namespace fixed_fast_detail {

// Iw texts of 0 .. 10^W - 1, for small widths.
template <int W>
struct IntTexts {
  char text[kPow10[W]][4] = {};
};
template <int W>
constexpr IntTexts<W> make_int_texts() {
  static_assert(W >= 1 && W <= 4);
  IntTexts<W> t;
  for (std::uint64_t v = 0; v < kPow10[W]; ++v) {
    // Written in a buffer of its own: GCC 12 refuses, in a constant expression, a pointer
    // stepping back from the end of a row of a two-dimensional array.
    char text[W] = {};
    for (char& c : text) c = ' ';
    digits_backward(text + W, v);
    for (int i = 0; i < W; ++i) t.text[v][i] = text[i];
  }
  return t;
}
template <int W>
inline constexpr IntTexts<W> kIntTexts = make_int_texts<W>();

}  // namespace fixed_fast_detail

// Iw for a compile-time width.
template <int W>
inline char* put_int_w(char* dst, std::int64_t value) {
  static_assert(W >= 1 && W <= 18);
  constexpr auto kMax = static_cast<std::int64_t>(kPow10[W]);
  constexpr auto kMinNeg = -static_cast<std::int64_t>(kPow10[W - 1]);
  if (value >= kMax || value <= kMinNeg) return put_int(dst, value, W);
  if constexpr (W <= 4) {
    // Small widths (years, days): the text of every value 0 .. 10^W - 1 is in a table.
    if (value >= 0) {
      std::memcpy(dst, fixed_fast_detail::kIntTexts<W>.text[value], W);
      return dst + W;
    }
  }
  fixed_fast_detail::blanks<W>(dst);
  const bool negative = value < 0;
  const auto mag = static_cast<std::uint64_t>(negative ? -value : value);
  char* p = digits_backward(dst + W, mag);
  if (negative) *--p = '-';
  return dst + W;
}

// Fw.d for a compile-time width and decimal count.
template <int W, int D>
inline char* put_fixed_w(char* dst, double x) {
  static_assert(D >= 0 && W >= 1 && W <= 16 && W + D <= 18);
  constexpr std::uint64_t kScale = kPow10[D];
  // Magnitudes that cannot fit the field anyway, and Inf / NaN, take the general path.
  constexpr auto kLimit = static_cast<double>(kPow10[W]);
  const double ax = std::fabs(x);
  if (!(ax < kLimit)) return put_fixed(dst, x, W, D);
  // |x| * 10^D < 10^(W + D) always fits the word.
  std::uint64_t q = 0;
  if (!round_scaled(ax, D, q)) return put_fixed(dst, x, W, D);
  const bool sign = std::signbit(x) && q != 0;
  const std::uint64_t int_part = q / kScale;
  const int int_digits = int_part != 0 ? digit_count(int_part) : 0;
  const int core = (sign ? 1 : 0) + int_digits + 1 + D;
  if (core > W) {
    std::memset(dst, '*', W);
    return dst + W;
  }
  fixed_fast_detail::blanks<W>(dst);
  char* p = dst + W;
  p = fixed_digits_backward(p, q - int_part * kScale, D);
  *--p = '.';
  if (int_digits != 0) {
    p = digits_backward(p, int_part);
  } else if (core < W) {
    *--p = '0';
  }
  if (sign) *--p = '-';
  return dst + W;
}

namespace fixed_fast_detail {

// The columns of F(W).3 before the decimals, for a whole part a below 1000 and a sign: the
// W - 4 columns of the whole part (right-aligned, a minus sign before the first digit, 0 shown
// for a zero whole part), then the point. `fits` is false where they do not fit the field.
template <int W>
struct WholeTexts {
  char text[2][1000][8] = {};
  bool fits[2][1000] = {};
};

template <int W>
constexpr WholeTexts<W> make_whole_texts() {
  static_assert(W >= 5 && W <= 11);
  WholeTexts<W> t;
  for (int negative = 0; negative < 2; ++negative) {
    for (int a = 0; a < 1000; ++a) {
      char* out = t.text[negative][a];
      for (int i = 0; i < W - 4; ++i) out[i] = ' ';
      out[W - 4] = '.';
      const bool fits = digit_count(static_cast<std::uint64_t>(a)) + negative <= W - 4;
      if (fits) {
        char* first = digits_backward(out + (W - 4), static_cast<std::uint64_t>(a));
        if (negative != 0) first[-1] = '-';
      }
      t.fits[negative][a] = fits;
    }
  }
  return t;
}

template <int W>
inline constexpr WholeTexts<W> kWholeTexts = make_whole_texts<W>();

struct ThreeDigits {
  char text[1000][4] = {};
};
constexpr ThreeDigits make_three_digits() {
  ThreeDigits t;
  for (int b = 0; b < 1000; ++b)
    fixed_digits_backward(t.text[b] + 3, static_cast<std::uint64_t>(b), 3);
  return t;
}
inline constexpr ThreeDigits kThreeDigits = make_three_digits();

}  // namespace fixed_fast_detail

// Fw.3 of the double nearest micro / 10^6 for a count of millionths in the plain range
// (|micro| < 10^9), in the common case: returns nullptr, having written nothing, when micro
// ends in 500 (where the double decides the rounding) or its whole part is 1000 or more, and
// the caller then writes it another way (put_millionths_f3_w writes it from the double).
template <int W>
inline char* put_thousandths_w(char* dst, std::int32_t micro) {
  static_assert(W >= 5 && W <= 11);
  const auto magnitude = static_cast<std::uint32_t>(micro < 0 ? -micro : micro);
  const std::uint32_t biased = magnitude + 500;
  // x / 1000 = (x * 274877907) >> 38 for x below 4.9 * 10^9.
  const auto q = static_cast<std::uint32_t>((std::uint64_t{biased} * 274877907U) >> 38U);
  if (biased == q * 1000) return nullptr;  // micro ends in 500
  // x / 1000 = (x * 4294968) >> 32 for x below 6.1 * 10^6.
  const auto whole = static_cast<std::uint32_t>((std::uint64_t{q} * 4294968U) >> 32U);
  if (whole >= 1000) return nullptr;
  const bool negative = micro < 0 && q != 0;  // what rounds to 0 shows no sign
  const auto& texts = fixed_fast_detail::kWholeTexts<W>;
  // From W = 8 on, every whole part below 1000 fits with its sign.
  if (W < 8 && !texts.fits[negative][whole]) return nullptr;
  std::memcpy(dst, texts.text[negative][whole], W - 3);
  std::memcpy(dst + W - 3, fixed_fast_detail::kThreeDigits.text[q - whole * 1000], 3);
  return dst + W;
}

// Fw.3 of `value`, which the code `millionths` stands for (base/value_code.h). A plain code
// is the value's count of millionths, and rounding the value to thousandths is then the
// integer rounding of that count (put_thousandths_w), except where it ends in 500: there the
// double's exact binary value, a little above or below the tie, decides. That case, the whole
// parts the text tables do not hold and the values of the other codes are written from the
// double.
template <int W>
inline char* put_millionths_f3_w(char* dst, ValueCode millionths, double value) {
  if (is_plain(millionths)) {
    if (char* end = put_thousandths_w<W>(dst, millionths)) return end;
  }
  return put_fixed_w<W, 3>(dst, value);
}

// A field writer that remembers its last value: a column whose value repeats (coordinates of
// one receptor, say) is copied instead of formatted again.
template <int W, int D>
class FixedMemo {
 public:
  char* put(char* dst, double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    if (!valid_ || bits != bits_) {
      put_fixed_w<W, D>(text_, x);
      bits_ = bits;
      valid_ = true;
    }
    std::memcpy(dst, text_, W);
    return dst + W;
  }

 private:
  std::uint64_t bits_ = 0;
  bool valid_ = false;
  char text_[W] = {};
};

}  // namespace dv98
