// The plain-line reader of record lines: the layout of the plain fields worked out at compile
// time from the record layout, the portable check and conversion field by field, and the
// vector check of the whole line at once. A line either reader refuses is read field by field
// elsewhere; a line both take gives the same fields from each.
#include "input/record_line.h"

#include "base/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dv98 {
namespace {

// The fields of a record: year, day and receptor, then the real fields in slot field order.
static_assert(kRecordFields == 3 + kSlotFields);
constexpr int field_start(int f) { return kRecordLayout[f].first - 1; }
constexpr int real_start(int k) { return slot_field_layout(k).first - 1; }
constexpr int real_width(int k) { return slot_field_layout(k).width; }
constexpr int real_decimals(int k) { return slot_field_layout(k).decimals; }

// Every field has at most nine digits, which a 32-bit count holds, and every real field has
// its point and at least one digit after it.
static_assert([] {
  for (const FieldLayout& f : kRecordLayout) {
    if (f.width - (f.decimals > 0 ? 1 : 0) > 9) return false;
    if (f.decimals < 0 || f.decimals > f.width - 1) return false;
  }
  return true;
}());

// Whether a byte ends the line: CR, LF or the end-of-file byte 0x1A.
constexpr bool ends_line(char c) { return c == '\r' || c == '\n' || c == 0x1A; }

// The field `f` of the line at p when it is in its plain form: its part before the point (the
// whole field for an integer) is blanks, then an optional minus sign, then digits; a real
// field then has its point and only digits after it. `magnitude` is the number its digits
// make, `negative` whether it has the sign.
bool plain_field(const char* p, const FieldLayout& f, std::uint32_t& magnitude, bool& negative) {
  const char* text = p + f.first - 1;
  const int lead = f.decimals == 0 ? f.width : f.width - f.decimals - 1;
  int i = 0;
  while (i < lead && text[i] == ' ') ++i;
  negative = i < lead && text[i] == '-';
  if (negative) ++i;
  std::uint32_t m = 0;
  auto digits = [&](int from, int to) {
    for (int j = from; j < to; ++j) {
      if (text[j] < '0' || text[j] > '9') return false;
      m = m * 10 + static_cast<std::uint32_t>(text[j] - '0');
    }
    return true;
  };
  if (!digits(i, lead)) return false;
  if (f.decimals != 0 && (text[lead] != '.' || !digits(lead + 1, f.width))) return false;
  magnitude = m;
  return true;
}

std::int32_t signed_count(std::uint32_t magnitude, bool negative) {
  const auto m = static_cast<std::int32_t>(magnitude);
  return negative ? -m : m;
}

}  // namespace

bool read_plain_line_portable(const char* p, unsigned fields, PlainLine& out) {
  for (std::size_t i = 0; i < kRecordWidth; ++i) {
    if (ends_line(p[i])) return false;
  }
  std::uint32_t magnitude[kRecordFields];
  bool negative[kRecordFields];
  const FieldLayout* const integers[3] = {&kRecordLayout[kYear], &kRecordLayout[kDay],
                                          &kRecordLayout[kReceptor]};
  for (int f = 0; f < 3; ++f) {
    if (!plain_field(p, *integers[f], magnitude[f], negative[f])) return false;
  }
  for (int k = 0; k < kSlotFields; ++k) {
    if (!plain_field(p, slot_field_layout(k), magnitude[3 + k], negative[3 + k])) return false;
  }
  out.year = signed_count(magnitude[0], negative[0]);
  out.day = signed_count(magnitude[1], negative[1]);
  out.recpt = signed_count(magnitude[2], negative[2]);
  out.negative_zero = 0;
  for (int k = 0; k < kSlotFields; ++k) {
    if ((fields & field_bit(k)) == 0) continue;
    out.units[k] = signed_count(magnitude[3 + k], negative[3 + k]);
    if (negative[3 + k] && magnitude[3 + k] == 0) out.negative_zero |= field_bit(k);
  }
  return true;
}

#if defined(__x86_64__)
namespace {

using Mask = unsigned __int128;  // bit i stands for 0-based column i
static_assert(kRecordWidth <= 128);

constexpr Mask bits(int first, int count) {
  Mask m = 0;
  for (int i = first; i < first + count; ++i) m |= Mask{1} << i;
  return m;
}
constexpr Mask field_bits(int f) { return bits(field_start(f), kRecordLayout[f].width); }

struct Layout {
  Mask points = 0;   // where the decimal points stand
  Mask digits = 0;   // columns that must hold digits (after the points)
  Mask leading = 0;  // integer fields and the parts of real fields before the point
  Mask starts = 0;   // first column of each part in `leading`
  Mask year = field_bits(kYear);
  Mask day = field_bits(kDay);
  Mask recpt = field_bits(kReceptor);
  Mask real[kSlotFields] = {};  // every column of each real field
};

constexpr Layout make_layout() {
  Layout l;
  auto lead = [&l](int first, int count) {
    l.leading |= bits(first, count);
    l.starts |= bits(first, 1);
  };
  for (const int f : {kYear, kDay, kReceptor}) lead(field_start(f), kRecordLayout[f].width);
  for (int k = 0; k < kSlotFields; ++k) {
    const int s = real_start(k);
    const int w = real_width(k);
    const int d = real_decimals(k);
    lead(s, w - d - 1);
    l.points |= bits(s + w - d - 1, 1);
    l.digits |= bits(s + w - d, d);
    l.real[k] = bits(s, w);
  }
  return l;
}
inline constexpr Layout kLayout = make_layout();

// The conversions read each real field from the 16 columns that end with it, with weights for
// a value field of three digits, the point and six digits, and for a coordinate of six
// digits, the point and three.
constexpr int real_window(int k) { return real_start(k) + real_width(k) - 16; }
static_assert([] {
  for (int k = 0; k < kSlotFields; ++k) {
    if (real_width(k) != 10 || real_decimals(k) != (k < kValueColumns ? 6 : 3)) return false;
    if (real_window(k) < 0) return false;
  }
  return true;
}());
// Year (four digits) and day (six) fill columns 1-10 and are read from columns 1-16.
static_assert(kRecordLayout[kYear].first == 1 && kRecordLayout[kYear].width == 4);
static_assert(kRecordLayout[kDay].first == 5 && kRecordLayout[kDay].width == 6);
// The receptor's eight digits end the 16 columns it is read from.
inline constexpr int kRecptWindow = kRecordLayout[kReceptor].last() - 16;
static_assert(kRecordLayout[kReceptor].width == 8 && kRecptWindow >= 0);
// The wide check loads 32 columns at a time.
static_assert(kRecordWidth >= 32);

// A number read from the 16 columns at p: the digits (blanks, signs and points, all below
// '0', read as 0) are taken in pairs with the byte weights `pairs`, the pairs in pairs with
// the 16-bit weights `quads`, and the four 32-bit parts are summed with the weights `scale`.
__attribute__((target("sse4.1"), always_inline)) inline std::uint32_t number_at(const char* p,
                                                                                __m128i pairs,
                                                                                __m128i quads,
                                                                                __m128i scale) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i digits = _mm_subs_epu8(v, _mm_set1_epi8('0'));
  const __m128i parts =
      _mm_mullo_epi32(_mm_madd_epi16(_mm_maddubs_epi16(digits, pairs), quads), scale);
  __m128i sum = _mm_add_epi32(parts, _mm_shuffle_epi32(parts, 0x4E));  // halves swapped
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));              // neighbours swapped
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum));
}

// The layout check on vectors. Each byte is given a set of class bits from two table lookups,
// one by its high and one by its low half: a digit, a blank, a minus sign, a point, and three
// bits of which at least one is set unless the byte is a CR, LF or 0x1A. Each column admits a set
// of classes; a column of a leading part that follows a digit or sign must not hold a blank
// or sign.
enum : std::uint8_t {
  kClassDigit = 1,
  kClassBlank = 2,
  kClassMinus = 4,
  kClassPoint = 8,
  kClassHigh1 = 16,   // a byte 0x10-0x1F other than 0x1A
  kClassHigh = 32,    // a byte at or above 0x20
  kClassNotLow = 64,  // a byte below 0x10 other than 0x0A and 0x0D
  kClassNoBreak = kClassHigh1 | kClassHigh | kClassNotLow,
};

// The class bits by a byte's high half, and by its low half; a byte's classes are those in
// both of its entries.
constexpr std::uint8_t kAnyClass = kClassNoBreak;
constexpr std::uint8_t kDigitLow = kAnyClass | kClassDigit;
alignas(16) constexpr std::uint8_t kHighClasses[16] = {
    kClassNotLow,                                          // 0x00-0x0F
    kClassHigh1,                                           // 0x10-0x1F
    kClassHigh | kClassBlank | kClassMinus | kClassPoint,  // 0x20-0x2F
    kClassHigh | kClassDigit,                              // 0x30-0x3F
    kClassHigh,
    kClassHigh,
    kClassHigh,
    kClassHigh,
    kClassHigh,
    kClassHigh,
    kClassHigh,
    kClassHigh,
    kClassHigh,
    kClassHigh,
    kClassHigh,
    kClassHigh};
alignas(16) constexpr std::uint8_t kLowClasses[16] = {
    kAnyClass | kClassDigit | kClassBlank,  // blank, '0'
    kDigitLow,
    kDigitLow,
    kDigitLow,
    kDigitLow,
    kDigitLow,
    kDigitLow,
    kDigitLow,
    kDigitLow,
    kDigitLow,   // '1'-'9'
    kClassHigh,  // 0xA: not LF, not 0x1A
    kAnyClass,
    kAnyClass,                               // 0xB, 0xC
    kClassHigh | kClassHigh1 | kClassMinus,  // 0xD: not CR; '-'
    kAnyClass | kClassPoint,                 // 0xE: '.'
    kAnyClass};

// Each column's admitted classes, and the classes it must not hold after a filled column
// (digit or sign) of its part.
struct ColumnClasses {
  std::uint8_t admitted[kRecordWidth] = {};
  std::uint8_t not_after_filled[kRecordWidth] = {};
};

constexpr ColumnClasses make_column_classes() {
  ColumnClasses c;
  for (std::size_t i = 0; i < kRecordWidth; ++i) {
    const Mask bit = Mask{1} << i;
    if ((kLayout.leading & bit) != 0) {
      c.admitted[i] = kClassDigit | kClassBlank | kClassMinus;
      if ((kLayout.starts & bit) == 0) c.not_after_filled[i] = kClassBlank | kClassMinus;
    } else if ((kLayout.points & bit) != 0) {
      c.admitted[i] = kClassPoint;
    } else if ((kLayout.digits & bit) != 0) {
      c.admitted[i] = kClassDigit;
    } else {
      c.admitted[i] = kClassNoBreak;
    }
  }
  return c;
}
inline constexpr ColumnClasses kColumnClasses = make_column_classes();

// The same by chunks of W columns, as the vector checks load them: chunks at columns 0, W,
// 2W, ..., and the last one, overlapping, ending at column 117. Of the last chunk, the columns
// the chunk before has covered are not tested for their order again: the column before the
// chunk's first one is not the one its shift brings in.
template <std::size_t W>
struct ChunkLayout {
  static constexpr std::size_t kChunks = (kRecordWidth + W - 1) / W;
  static constexpr std::size_t first(std::size_t c) {
    return c + 1 < kChunks ? W * c : kRecordWidth - W;
  }
  alignas(W) std::uint8_t admitted[kChunks][W] = {};
  alignas(W) std::uint8_t not_after_filled[kChunks][W] = {};
};

template <std::size_t W>
constexpr ChunkLayout<W> make_chunk_layout() {
  ChunkLayout<W> l;
  for (std::size_t c = 0; c < ChunkLayout<W>::kChunks; ++c) {
    for (std::size_t j = 0; j < W; ++j) {
      const std::size_t col = ChunkLayout<W>::first(c) + j;
      l.admitted[c][j] = kColumnClasses.admitted[col];
      l.not_after_filled[c][j] = col < W * c ? 0 : kColumnClasses.not_after_filled[col];
    }
  }
  return l;
}
inline constexpr ChunkLayout<16> kVectorLayout = make_chunk_layout<16>();
inline constexpr ChunkLayout<32> kWideLayout = make_chunk_layout<32>();

// The columns of the 117 at p that hold a minus sign.
__attribute__((target("sse4.1"))) inline Mask minus_columns(const char* p) {
  const __m128i minus = _mm_set1_epi8('-');
  Mask m = 0;
  for (std::size_t c = 0; c < ChunkLayout<16>::kChunks; ++c) {
    const std::size_t at = ChunkLayout<16>::first(c);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, minus)));
    m |= static_cast<Mask>(found) << at;
  }
  return m;
}

std::int32_t with_sign(Mask minus, Mask field, std::uint32_t magnitude) {
  const auto m = static_cast<std::int32_t>(magnitude);  // at most nine digits
  return (minus & field) != 0 ? -m : m;
}

// Signs of the fields, and the -0.0 fields, once the magnitudes are in `out`; `minus` holds
// the columns of the minus signs.
void apply_signs(Mask minus, unsigned fields, PlainLine& out) {
  const Layout& l = kLayout;
  out.year = with_sign(minus, l.year, static_cast<std::uint32_t>(out.year));
  out.day = with_sign(minus, l.day, static_cast<std::uint32_t>(out.day));
  out.recpt = with_sign(minus, l.recpt, static_cast<std::uint32_t>(out.recpt));
  for (int k = 0; k < kSlotFields; ++k) {
    if ((fields & field_bit(k)) == 0) continue;
    const auto magnitude = static_cast<std::uint32_t>(out.units[k]);
    const bool negative = (minus & l.real[k]) != 0;
    if (negative && magnitude == 0) out.negative_zero |= field_bit(k);
    out.units[k] = with_sign(minus, l.real[k], magnitude);
  }
}

// Whether columns 1-117 at p make a plain line, as plain_layout decides; `minus` tells
// whether any column holds a minus sign.
__attribute__((target("sse4.1"))) bool plain_layout_vector(const char* p, bool& minus) {
  const __m128i high_classes = _mm_load_si128(reinterpret_cast<const __m128i*>(kHighClasses));
  const __m128i low_classes = _mm_load_si128(reinterpret_cast<const __m128i*>(kLowClasses));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i filled = _mm_set1_epi8(kClassDigit | kClassMinus);
  const __m128i zero = _mm_setzero_si128();
  __m128i good = _mm_set1_epi8(-1);
  __m128i signs = zero;
  __m128i before = zero;  // classes of the chunk before
  for (std::size_t c = 0; c < ChunkLayout<16>::kChunks; ++c) {
    const std::size_t at = ChunkLayout<16>::first(c);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i classes =
        _mm_and_si128(_mm_shuffle_epi8(high_classes, _mm_and_si128(_mm_srli_epi16(v, 4), nibble)),
                      _mm_shuffle_epi8(low_classes, _mm_and_si128(v, nibble)));
    const __m128i admitted =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kVectorLayout.admitted[c]));
    const __m128i not_after =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kVectorLayout.not_after_filled[c]));
    // Classes of the column before each one.
    const __m128i previous = _mm_alignr_epi8(classes, before, 15);
    const __m128i previous_empty = _mm_cmpeq_epi8(_mm_and_si128(previous, filled), zero);
    const __m128i not_barred = _mm_cmpeq_epi8(_mm_and_si128(classes, not_after), zero);
    const __m128i refused = _mm_cmpeq_epi8(_mm_and_si128(classes, admitted), zero);
    good = _mm_andnot_si128(refused, _mm_and_si128(good, _mm_or_si128(previous_empty, not_barred)));
    signs = _mm_or_si128(signs, classes);
    before = classes;
  }
  minus = (_mm_movemask_epi8(_mm_slli_epi16(signs, 5)) != 0);  // kClassMinus to the top bit
  return _mm_movemask_epi8(good) == 0xFFFF;
}

// The fields of a line that has passed the layout check (`minus`: some column holds a minus
// sign). Inlined into each reader, so that it takes the reader's instruction forms.
__attribute__((target("sse4.1"), always_inline)) inline void convert_plain_line(const char* p,
                                                                                unsigned fields,
                                                                                bool minus,
                                                                                PlainLine& out) {
  // Each real field is read from the 16 columns that end with it: a value field (three
  // digits, the point, six digits) in columns 7-16 of them, a coordinate (six digits, the
  // point, three digits) likewise. The point takes a zero weight.
  const __m128i value_pairs = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 10, 1, 1, 0, 10, 1, 10, 1, 10, 1);
  const __m128i value_quads = _mm_setr_epi16(0, 0, 0, 1, 100, 1, 100, 1);
  const __m128i value_scale = _mm_setr_epi32(0, 10000000, 10000, 1);
  const __m128i coord_pairs = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 10, 1, 10, 1, 10, 1, 0, 1, 10, 1);
  const __m128i coord_quads = _mm_setr_epi16(0, 0, 0, 1, 100, 1, 100, 1);
  const __m128i coord_scale = _mm_setr_epi32(0, 10000000, 1000, 1);
  for (int k = 0; k < kValueColumns; ++k) {
    if ((fields & field_bit(k)) == 0) continue;
    out.units[k] = static_cast<std::int32_t>(
        number_at(p + real_window(k), value_pairs, value_quads, value_scale));
  }
  for (int k = kValueColumns; k < kSlotFields; ++k) {
    if ((fields & field_bit(k)) == 0) continue;
    out.units[k] = static_cast<std::int32_t>(
        number_at(p + real_window(k), coord_pairs, coord_quads, coord_scale));
  }
  // Year (columns 1-4) and day (5-10) from columns 1-16; the receptor (14-21) from 6-21.
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i head_pairs = _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 0, 0, 0, 0, 0, 0);
  const __m128i head_quads = _mm_setr_epi16(100, 1, 100, 1, 1, 0, 0, 0);
  const __m128i parts = _mm_madd_epi16(
      _mm_maddubs_epi16(_mm_subs_epu8(head, _mm_set1_epi8('0')), head_pairs), head_quads);
  out.year = _mm_cvtsi128_si32(parts);
  out.day = _mm_extract_epi32(parts, 1) * 100 + _mm_extract_epi32(parts, 2);
  const __m128i recpt_pairs = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 10, 1, 10, 1, 10, 1, 10, 1);
  const __m128i recpt_quads = _mm_setr_epi16(0, 0, 0, 0, 100, 1, 100, 1);
  const __m128i recpt_scale = _mm_setr_epi32(0, 0, 10000, 1);
  out.recpt =
      static_cast<std::int32_t>(number_at(p + kRecptWindow, recpt_pairs, recpt_quads, recpt_scale));
  out.negative_zero = 0;
  if (minus) apply_signs(minus_columns(p), fields, out);
}

// The layout check on 32 columns at a time.
__attribute__((target("avx2"))) bool plain_layout_wide(const char* p, bool& minus) {
  // The same tables in both 16-byte halves, as the byte shuffle looks up within each half.
  const __m256i high_classes =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kHighClasses)));
  const __m256i low_classes =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kLowClasses)));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i filled = _mm256_set1_epi8(kClassDigit | kClassMinus);
  const __m256i zero = _mm256_setzero_si256();
  __m256i good = _mm256_set1_epi8(-1);
  __m256i signs = zero;
  __m256i before = zero;
  for (std::size_t c = 0; c < ChunkLayout<32>::kChunks; ++c) {
    const std::size_t at = ChunkLayout<32>::first(c);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
    const __m256i classes = _mm256_and_si256(
        _mm256_shuffle_epi8(high_classes, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)),
        _mm256_shuffle_epi8(low_classes, _mm256_and_si256(v, nibble)));
    const __m256i admitted =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kWideLayout.admitted[c]));
    const __m256i not_after =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kWideLayout.not_after_filled[c]));
    // Classes of the column before each one: the byte shift crosses the 16-byte halves
    // through the pair (upper half of the chunk before, lower half of this one).
    const __m256i previous =
        _mm256_alignr_epi8(classes, _mm256_permute2x128_si256(before, classes, 0x21), 15);
    const __m256i previous_empty = _mm256_cmpeq_epi8(_mm256_and_si256(previous, filled), zero);
    const __m256i not_barred = _mm256_cmpeq_epi8(_mm256_and_si256(classes, not_after), zero);
    const __m256i refused = _mm256_cmpeq_epi8(_mm256_and_si256(classes, admitted), zero);
    good = _mm256_andnot_si256(refused,
                               _mm256_and_si256(good, _mm256_or_si256(previous_empty, not_barred)));
    signs = _mm256_or_si256(signs, classes);
    before = classes;
  }
  minus = _mm256_movemask_epi8(_mm256_slli_epi16(signs, 5)) != 0;  // kClassMinus to the top bit
  return _mm256_movemask_epi8(good) == -1;
}

__attribute__((target("sse4.1"))) bool read_plain_line_sse41(const char* p, unsigned fields,
                                                             PlainLine& out) {
  bool minus = false;
  if (!plain_layout_vector(p, minus)) return false;
  convert_plain_line(p, fields, minus, out);
  return true;
}

__attribute__((target("avx2"))) bool read_plain_line_avx2(const char* p, unsigned fields,
                                                          PlainLine& out) {
  bool minus = false;
  if (!plain_layout_wide(p, minus)) return false;
  convert_plain_line(p, fields, minus, out);
  return true;
}

}  // namespace

const VectorForms<PlainLineReader>& plain_line_forms() {
  static constexpr VectorForms<PlainLineReader> kForms{read_plain_line_portable,
                                                       read_plain_line_sse41, read_plain_line_avx2};
  return kForms;
}
#else
const VectorForms<PlainLineReader>& plain_line_forms() {
  static constexpr VectorForms<PlainLineReader> kForms{read_plain_line_portable};
  return kForms;
}
#endif

PlainLineReader plain_line_reader() { return choose_form(plain_line_forms()); }

}  // namespace dv98
