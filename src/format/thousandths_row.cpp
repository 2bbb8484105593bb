// The F10.3 fields of an unranked values row, written in one go: the portable form, and the
// SSE4.1 form that works on four fields per vector. Both take and refuse the same rows, and
// write the bytes put_thousandths_w<10> writes field by field.
#include "format/thousandths_row.h"

#include <cstring>

#include "format/digits.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dv98 {

// Each field: |micro| + 500 divided by 1000 is the count of thousandths, rounded half away
// from zero, when that sum is no multiple of 1000 (a 500 ending, where the double decides);
// its whole part and three decimals are written right-aligned in the ten columns, with a
// minus sign where the count is not 0 and a 0 before the point where the whole part is.
bool put_thousandths_row_portable(char* dst, const std::int32_t* micro) {
  char text[kRowFields * 10];
  for (int k = 0; k < kRowFields; ++k) {
    const std::int32_t m = micro[k];
    if (m < -kPlainLimit || m > kPlainLimit) return false;
    const auto biased = static_cast<std::uint32_t>(m < 0 ? -m : m) + 500;
    if (biased % 1000 == 0) return false;
    const std::uint32_t q = biased / 1000;
    const std::uint32_t whole = q / 1000;
    if (whole >= 1000) return false;
    char* field = text + 10 * k;
    std::memset(field, ' ', 10);
    char* p = fixed_digits_backward(field + 10, q % 1000, 3);
    *--p = '.';
    p = digits_backward(p, whole);
    if (m < 0 && q != 0) *--p = '-';
  }
  std::memcpy(dst, text, sizeof text);
  return true;
}

#if defined(__x86_64__)
namespace {

// x / d for the 32-bit lanes of x, as (x * m) >> s with 64-bit products (exact for the
// ranges the callers give).
__attribute__((target("sse4.1"))) inline __m128i divide_lanes(__m128i x, std::uint32_t m, int s) {
  const __m128i mul = _mm_set1_epi32(static_cast<int>(m));
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(x, mul), s);
  const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), mul), s);
  return _mm_blend_epi16(even, _mm_slli_epi64(odd, 32), 0xCC);
}

// For four counts: the whole-text index and the decimals of each, and whether all four can be
// written from the tables.
struct Lanes {
  __m128i whole_index;
  __m128i frac;
  bool ok;
};

__attribute__((target("sse4.1"))) inline Lanes lanes_of(__m128i v) {
  const __m128i thousand = _mm_set1_epi32(1000);
  const __m128i plain = _mm_and_si128(_mm_cmpgt_epi32(v, _mm_set1_epi32(-kPlainLimit - 1)),
                                      _mm_cmplt_epi32(v, _mm_set1_epi32(kPlainLimit + 1)));
  const __m128i biased = _mm_add_epi32(_mm_abs_epi32(v), _mm_set1_epi32(500));
  const __m128i q = divide_lanes(biased, 274877907U, 38);  // exact below 4.9 * 10^9
  const __m128i ends_500 = _mm_cmpeq_epi32(_mm_mullo_epi32(q, thousand), biased);
  const __m128i whole = divide_lanes(q, 4294968U, 32);  // exact below 6.1 * 10^6
  const __m128i big = _mm_cmpgt_epi32(whole, _mm_set1_epi32(999));
  const __m128i bad =
      _mm_or_si128(_mm_andnot_si128(plain, _mm_set1_epi32(-1)), _mm_or_si128(ends_500, big));
  // What rounds to 0 shows no sign.
  const __m128i negative = _mm_andnot_si128(_mm_cmpeq_epi32(q, _mm_setzero_si128()),
                                            _mm_cmplt_epi32(v, _mm_setzero_si128()));
  Lanes l;
  l.whole_index = _mm_add_epi32(whole, _mm_and_si128(negative, thousand));
  l.frac = _mm_sub_epi32(q, _mm_mullo_epi32(whole, thousand));
  l.ok = _mm_movemask_epi8(bad) == 0;
  return l;
}

// The row's fields in vectors of four lanes: fields 0-3, 4-7, ..., and the last vector the
// four fields that end the row (overlapping the one before where the count is no multiple of
// four; for seven fields, 0-3 and 3-6).
static_assert(kRowFields >= 4, "the vector row writer's lanes need four fields at least");
constexpr int kRowVectors = (kRowFields + 3) / 4;
constexpr int vector_first(int v) { return v + 1 < kRowVectors ? 4 * v : kRowFields - 4; }
// Field k's lane among the vectors' lanes stored one after the other.
constexpr int lane_of(int k) {
  const int v = k / 4 < kRowVectors ? k / 4 : kRowVectors - 1;
  return 4 * v + k - vector_first(v);
}

__attribute__((target("sse4.1"))) bool put_thousandths_row_sse41(char* dst,
                                                                 const std::int32_t* micro) {
  alignas(16) std::uint32_t whole[4 * kRowVectors];
  alignas(16) std::uint32_t frac[4 * kRowVectors];
  bool ok = true;
  for (int v = 0; v < kRowVectors; ++v) {
    const Lanes l =
        lanes_of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(micro + vector_first(v))));
    ok = ok && l.ok;
    _mm_store_si128(reinterpret_cast<__m128i*>(whole + 4 * v), l.whole_index);
    _mm_store_si128(reinterpret_cast<__m128i*>(frac + 4 * v), l.frac);
  }
  if (!ok) return false;
  const auto* texts = reinterpret_cast<const char*>(&fixed_fast_detail::kWholeTexts<10>.text);
  const auto* decimals = reinterpret_cast<const char*>(&fixed_fast_detail::kThreeDigits.text);
  for (int k = 0; k < kRowFields; ++k) {
    const int lane = lane_of(k);
    char* field = dst + 10 * k;
    // Eight bytes of the whole-part text (the eighth is overwritten next), then the decimals:
    // four bytes but in the last field, whose fourth would fall beyond the row.
    std::memcpy(field, texts + 8 * static_cast<std::size_t>(whole[lane]), 8);
    const char* three = decimals + 4 * static_cast<std::size_t>(frac[lane]);
    if (k + 1 < kRowFields) {
      std::memcpy(field + 7, three, 4);
    } else {
      std::memcpy(field + 7, three, 3);
    }
  }
  return true;
}

}  // namespace

const VectorForms<ThousandthsRowWriter>& thousandths_row_forms() {
  static constexpr VectorForms<ThousandthsRowWriter> kForms{put_thousandths_row_portable,
                                                            put_thousandths_row_sse41};
  return kForms;
}
#else
const VectorForms<ThousandthsRowWriter>& thousandths_row_forms() {
  static constexpr VectorForms<ThousandthsRowWriter> kForms{put_thousandths_row_portable};
  return kForms;
}
#endif

ThousandthsRowWriter thousandths_row_writer() { return choose_form(thousandths_row_forms()); }

}  // namespace dv98
