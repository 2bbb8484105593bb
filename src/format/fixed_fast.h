// Field writers specialised for a width and decimal count known at compile time: the form
// used by the per-record output paths. They give exactly the characters of put_int and
// put_fixed (fixed_write.h) and fall back to them for anything unusual.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "format/fixed_write.h"

namespace dv98 {
namespace fixed_fast_detail {

constexpr std::uint64_t pow_u64(std::uint64_t base, int n) {
  std::uint64_t v = 1;
  for (int i = 0; i < n; ++i) v *= base;
  return v;
}

template <int W>
inline void blanks(char* dst) {
  std::memset(dst, ' ', W);
}

inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of v ending just before `end`; returns the first digit written.
inline char* digits_backward(char* end, std::uint64_t v) {
  while (v >= 100) {
    const auto pair = static_cast<unsigned>(v % 100) * 2U;
    v /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + pair, 2);
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + static_cast<unsigned>(v) * 2U, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// Writes exactly n digits of v (leading zeros kept) ending just before `end`.
template <int N>
inline void fixed_digits_backward(char* end, std::uint64_t v) {
  int i = 0;
  for (; i + 2 <= N; i += 2) {
    const auto pair = static_cast<unsigned>(v % 100) * 2U;
    v /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + pair, 2);
  }
  if (i < N) *--end = static_cast<char>('0' + v % 10);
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
  char text[pow_u64(10, W)][4] = {};
};
template <int W>
constexpr IntTexts<W> make_int_texts() {
  static_assert(W >= 1 && W <= 4);
  IntTexts<W> t;
  for (std::uint64_t v = 0; v < pow_u64(10, W); ++v) {
    std::uint64_t rest = v;
    for (int i = W - 1; i >= 0; --i) {
      t.text[v][i] = rest == 0 && i < W - 1 ? ' ' : static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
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
  constexpr std::int64_t kMax = static_cast<std::int64_t>(fixed_fast_detail::pow_u64(10, W));
  constexpr std::int64_t kMinNeg =
      -static_cast<std::int64_t>(fixed_fast_detail::pow_u64(10, W - 1));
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
  char* p = fixed_fast_detail::digits_backward(dst + W, mag);
  if (negative) *--p = '-';
  return dst + W;
}

// 10^n for n = 0..19.
inline std::uint64_t pow_u64_table(int n) {
  static constexpr std::uint64_t kPow[20] = {
      fixed_fast_detail::pow_u64(10, 0),  fixed_fast_detail::pow_u64(10, 1),
      fixed_fast_detail::pow_u64(10, 2),  fixed_fast_detail::pow_u64(10, 3),
      fixed_fast_detail::pow_u64(10, 4),  fixed_fast_detail::pow_u64(10, 5),
      fixed_fast_detail::pow_u64(10, 6),  fixed_fast_detail::pow_u64(10, 7),
      fixed_fast_detail::pow_u64(10, 8),  fixed_fast_detail::pow_u64(10, 9),
      fixed_fast_detail::pow_u64(10, 10), fixed_fast_detail::pow_u64(10, 11),
      fixed_fast_detail::pow_u64(10, 12), fixed_fast_detail::pow_u64(10, 13),
      fixed_fast_detail::pow_u64(10, 14), fixed_fast_detail::pow_u64(10, 15),
      fixed_fast_detail::pow_u64(10, 16), fixed_fast_detail::pow_u64(10, 17),
      fixed_fast_detail::pow_u64(10, 18), fixed_fast_detail::pow_u64(10, 19)};
  return kPow[n];
}

// Fw.d for a compile-time width and decimal count.
template <int W, int D>
inline char* put_fixed_w(char* dst, double x) {
  static_assert(D >= 0 && W >= 1 && W <= 16 && W + D <= 18);
  using fixed_fast_detail::pow_u64;
  constexpr std::uint64_t kScale = pow_u64(10, D);
  constexpr std::uint64_t kFive = pow_u64(5, D);
  // Magnitudes that cannot fit the field anyway, and Inf / NaN, take the general path.
  constexpr double kLimit = static_cast<double>(pow_u64(10, W));
  const double ax = std::fabs(x);
  if (!(ax < kLimit)) return put_fixed(dst, x, W, D);
  const auto bits = std::bit_cast<std::uint64_t>(ax);
  const int biased = static_cast<int>(bits >> 52U);
  std::uint64_t mant = bits & ((std::uint64_t{1} << 52U) - 1U);
  int e2 = -1074;
  if (biased != 0) {
    mant |= std::uint64_t{1} << 52U;
    e2 = biased - 1075;
  }
  // |x| * 10^D = mant * 5^D * 2^(e2 + D), rounded half away from zero, exactly.
  const int shift = -(e2 + D);
  std::uint64_t q = 0;
  if (shift <= 0) return put_fixed(dst, x, W, D);
  if (shift < 127) {
    const unsigned __int128 n = static_cast<unsigned __int128>(mant) * kFive;
    const auto s = static_cast<unsigned>(shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
    q = static_cast<std::uint64_t>((n + half) >> s);
  }
  const bool sign = std::signbit(x) && q != 0;
  const std::uint64_t int_part = q / kScale;
  int int_digits = 0;
  while (int_digits < 19 && int_part >= pow_u64_table(int_digits)) ++int_digits;
  const int core = (sign ? 1 : 0) + int_digits + 1 + D;
  if (core > W) {
    std::memset(dst, '*', W);
    return dst + W;
  }
  fixed_fast_detail::blanks<W>(dst);
  char* p = dst + W;
  fixed_fast_detail::fixed_digits_backward<D>(p, q - int_part * kScale);
  p -= D;
  *--p = '.';
  if (int_digits != 0) {
    p = fixed_fast_detail::digits_backward(p, int_part);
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
      int i = W - 5;
      int v = a;
      do {
        if (i < 0) break;
        out[i--] = static_cast<char>('0' + v % 10);
        v /= 10;
      } while (v != 0);
      bool fits = v == 0;
      if (negative != 0) {
        if (i < 0)
          fits = false;
        else
          out[i] = '-';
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
  for (int b = 0; b < 1000; ++b) {
    t.text[b][0] = static_cast<char>('0' + b / 100);
    t.text[b][1] = static_cast<char>('0' + b / 10 % 10);
    t.text[b][2] = static_cast<char>('0' + b % 10);
  }
  return t;
}
inline constexpr ThreeDigits kThreeDigits = make_three_digits();

}  // namespace fixed_fast_detail

// Fw.3 of the double nearest micro / 10^6 for a count of millionths in the plain range
// (|micro| < 10^9), in the common case: returns nullptr, having written nothing, when micro
// ends in 500 (where the double decides the rounding) or its whole part is 1000 or more, and
// the caller then writes it another way (put_micro_f3_w, or from the double).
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
  int int_digits = 0;
  while (int_digits < 19 && int_part >= pow_u64_table(int_digits)) ++int_digits;
  const int core = (negative ? 1 : 0) + int_digits + 1 + 3;
  if (core > W) {
    std::memset(dst, '*', W);
    return dst + W;
  }
  fixed_fast_detail::blanks<W>(dst);
  char* p = dst + W;
  fixed_fast_detail::fixed_digits_backward<3>(p, mag - int_part * 1000);
  p -= 3;
  *--p = '.';
  if (int_digits != 0) {
    p = fixed_fast_detail::digits_backward(p, int_part);
  } else if (core < W) {
    *--p = '0';
  }
  if (negative) *--p = '-';
  return dst + W;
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
