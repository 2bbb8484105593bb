#include "input/record_line.h"

#include <bit>
#include <cstring>

#include "base/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dv98 {
namespace {

using Mask = unsigned __int128;  // bit i stands for 0-based column i

constexpr Mask bits(int first, int count) {
  Mask m = 0;
  for (int i = first; i < first + count; ++i) m |= Mask{1} << i;
  return m;
}

// 0-based first column of each real field, in slot field order.
constexpr int kRealStart[kSlotFields] = {47, 57, 67, 77, 87, 97, 107, 22, 32};
constexpr int real_decimals(int k) { return k < kValueColumns ? 6 : 3; }

struct Layout {
  Mask fields = 0;   // every column of a field
  Mask points = 0;   // where the decimal points stand
  Mask digits = 0;   // columns that must hold digits (after the points)
  Mask leading = 0;  // integer fields and the parts of real fields before the point
  Mask starts = 0;   // first column of each part in `leading`
  Mask year = bits(0, 4);
  Mask day = bits(4, 6);
  Mask recpt = bits(13, 8);
  Mask real[kSlotFields] = {};  // every column of each real field
};

constexpr Layout make_layout() {
  Layout l;
  auto lead = [&l](int first, int count) {
    l.leading |= bits(first, count);
    l.starts |= bits(first, 1);
  };
  lead(0, 4);   // year
  lead(4, 6);   // day
  lead(13, 8);  // receptor
  for (int k = 0; k < kSlotFields; ++k) {
    const int s = kRealStart[k];
    const int d = real_decimals(k);
    lead(s, 9 - d);
    l.points |= bits(s + 9 - d, 1);
    l.digits |= bits(s + 10 - d, d);
    l.real[k] = bits(s, 10);
  }
  l.fields = l.leading | l.points | l.digits;
  return l;
}
inline constexpr Layout kLayout = make_layout();

// In a line of blanks, signs, points and digits only the digits have the bit 0x10 set: the
// digit value of each byte, 0 for the others.
inline std::uint64_t digit_values(std::uint64_t bytes) {
  const std::uint64_t is_digit = (bytes & 0x1010101010101010ULL) >> 4U;
  return bytes & (is_digit * 0x0F);
}
inline std::uint64_t digit_value(char c) {
  const auto b = static_cast<std::uint64_t>(static_cast<unsigned char>(c));
  return b & (((b & 0x10U) >> 4U) * 0x0F);
}

// The 8 characters at p (blanks, signs and points counting as 0) as an 8-digit number.
inline std::uint64_t digits8(const char* p) {
  std::uint64_t c = 0;
  std::memcpy(&c, p, 8);
  if constexpr (std::endian::native == std::endian::big) c = __builtin_bswap64(c);
  c = (digit_values(c) * 2561) >> 8U;                               // 10 * 256 + 1: pairs
  c = ((c & 0x00FF00FF00FF00FFULL) * 6553601) >> 16U;               // 100 * 65536 + 1: fours
  return ((c & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32U;  // 10000 * 2^32 + 1
}

struct Classes {
  Mask digit = 0;
  Mask blank = 0;
  Mask minus = 0;
  Mask point = 0;
  // A CR, LF or end-of-file byte 0x1A anywhere in the columns, gaps included.
  bool line_break = false;
};

// Character classes of columns 1-117.
inline Classes classify(const char* p) {
  Classes c;
#if defined(__SSE2__)
  const __m128i below_zero = _mm_set1_epi8('0' - 1);
  const __m128i above_nine = _mm_set1_epi8('9' + 1);
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i minus = _mm_set1_epi8('-');
  const __m128i point = _mm_set1_epi8('.');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i mark = _mm_set1_epi8(0x1A);
  __m128i breaks = _mm_setzero_si128();
  // 16-bit lane masks, put together at constant offsets once all chunks are read.
  std::uint64_t lanes[4][8];
  auto chunk = [&](int index, std::size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    breaks = _mm_or_si128(breaks, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    breaks = _mm_or_si128(breaks, _mm_cmpeq_epi8(v, mark));
    const __m128i is_digit =
        _mm_and_si128(_mm_cmpgt_epi8(v, below_zero), _mm_cmplt_epi8(v, above_nine));
    auto mask = [](__m128i m) {
      return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m)));
    };
    lanes[0][index] = mask(is_digit);
    lanes[1][index] = mask(_mm_cmpeq_epi8(v, blank));
    lanes[2][index] = mask(_mm_cmpeq_epi8(v, minus));
    lanes[3][index] = mask(_mm_cmpeq_epi8(v, point));
  };
  // Seven chunks cover columns 1-112; the last one, overlapping, ends at column 117.
  chunk(0, 0);
  chunk(1, 16);
  chunk(2, 32);
  chunk(3, 48);
  chunk(4, 64);
  chunk(5, 80);
  chunk(6, 96);
  chunk(7, kRecordWidth - 16);
  Mask* out[4] = {&c.digit, &c.blank, &c.minus, &c.point};
  for (int k = 0; k < 4; ++k) {
    const std::uint64_t* m = lanes[k];
    const std::uint64_t lo = m[0] | m[1] << 16U | m[2] << 32U | m[3] << 48U;
    const std::uint64_t hi = m[4] | m[5] << 16U | m[6] << 32U | m[7] << (kRecordWidth - 16 - 64);
    *out[k] = static_cast<Mask>(hi) << 64U | lo;
  }
  c.line_break = _mm_movemask_epi8(breaks) != 0;
#else
  for (std::size_t i = 0; i < kRecordWidth; ++i) {
    const char ch = p[i];
    const Mask bit = Mask{1} << i;
    const bool is_digit = ch >= '0' && ch <= '9';
    if (is_digit) c.digit |= bit;
    if (ch == ' ') c.blank |= bit;
    if (ch == '-') c.minus |= bit;
    if (ch == '.') c.point |= bit;
    if (ch == '\r' || ch == '\n' || ch == 0x1A) c.line_break = true;
  }
#endif
  return c;
}

// Whether the classes make a plain line.
bool plain_layout(const Classes& c) {
  if (c.line_break) return false;
  const Layout& l = kLayout;
  const Mask leading_filled = (c.digit | c.minus) & l.leading;
  // Inside a leading part, the column after a digit or sign is neither blank nor a sign.
  const Mask after_filled = (leading_filled << 1U) & l.leading & ~l.starts;
  return (l.fields & ~(c.digit | c.blank | c.minus | c.point)) == 0 &&
         (c.point & l.fields) == l.points && (l.digits & ~c.digit) == 0 &&
         (after_filled & (c.blank | c.minus)) == 0;
}

std::int32_t with_sign(const Classes& c, Mask field, std::uint64_t magnitude) {
  const auto m = static_cast<std::int32_t>(magnitude);  // at most nine digits
  return (c.minus & field) != 0 ? -m : m;
}

// Signs of the fields, and the -0.0 fields, once the magnitudes are in `out`.
void apply_signs(const Classes& c, unsigned fields, PlainLine& out) {
  out.negative_zero = 0;
  if (c.minus == 0) return;  // the usual line: nothing negative
  const Layout& l = kLayout;
  out.year = with_sign(c, l.year, static_cast<std::uint32_t>(out.year));
  out.day = with_sign(c, l.day, static_cast<std::uint32_t>(out.day));
  out.recpt = with_sign(c, l.recpt, static_cast<std::uint32_t>(out.recpt));
  for (int k = 0; k < kSlotFields; ++k) {
    if ((fields & field_bit(k)) == 0) continue;
    const auto magnitude = static_cast<std::uint32_t>(out.units[k]);
    const bool negative = (c.minus & l.real[k]) != 0;
    if (negative && magnitude == 0) out.negative_zero |= 1U << static_cast<unsigned>(k);
    out.units[k] = with_sign(c, l.real[k], magnitude);
  }
}

}  // namespace

bool read_plain_line_portable(const char* p, unsigned fields, PlainLine& out) {
  const Classes c = classify(p);
  if (!plain_layout(c)) return false;
  const std::uint64_t year_day = digits8(p);      // columns 1-8
  const std::uint64_t day_wide = digits8(p + 2);  // columns 3-10
  out.year = static_cast<std::int32_t>(year_day / 10000);
  out.day = static_cast<std::int32_t>(day_wide % 1000000);
  out.recpt = static_cast<std::int32_t>(digits8(p + 13));
  for (int k = 0; k < kSlotFields; ++k) {
    if ((fields & field_bit(k)) == 0) continue;
    const int s = kRealStart[k];
    std::uint64_t units = 0;
    if (k < kValueColumns) {
      // Columns s..s+9: three digits, the point (value 0), six digits. The eight characters
      // from s+2 read as the third digit times 10^7 plus the fraction.
      const std::uint64_t tail = digits8(p + s + 2);
      const std::uint64_t third = digit_value(p[s + 2]);
      units = digit_value(p[s]) * 100000000 + digit_value(p[s + 1]) * 10000000 + third * 1000000 +
              (tail - third * 10000000);
    } else {
      // Six digits, the point, three digits: the eight characters from s read as the
      // six digits times 100 plus the first decimal.
      const std::uint64_t head = digits8(p + s);
      units = head * 10 + digit_value(p[s + 7]) * 90 + digit_value(p[s + 8]) * 10 +
              digit_value(p[s + 9]);
    }
    out.units[k] = static_cast<std::int32_t>(units);
  }
  apply_signs(c, fields, out);
  return true;
}

#if defined(__x86_64__)
namespace {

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

}  // namespace

namespace {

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
        number_at(p + kRealStart[k] - 6, value_pairs, value_quads, value_scale));
  }
  for (int k = kValueColumns; k < kSlotFields; ++k) {
    if ((fields & field_bit(k)) == 0) continue;
    out.units[k] = static_cast<std::int32_t>(
        number_at(p + kRealStart[k] - 6, coord_pairs, coord_quads, coord_scale));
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
  out.recpt = static_cast<std::int32_t>(number_at(p + 5, recpt_pairs, recpt_quads, recpt_scale));
  out.negative_zero = 0;
  if (minus) apply_signs(classify(p), fields, out);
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

}  // namespace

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

bool avx2_available() { return runs_here(VectorLevel::kAvx2); }
bool sse41_available() { return runs_here(VectorLevel::kSse41); }
#else
bool read_plain_line_sse41(const char* p, unsigned fields, PlainLine& out) {
  return read_plain_line_portable(p, fields, out);
}
bool read_plain_line_avx2(const char* p, unsigned fields, PlainLine& out) {
  return read_plain_line_portable(p, fields, out);
}
bool sse41_available() { return false; }
bool avx2_available() { return false; }
#endif

PlainLineReader plain_line_reader() {
  if (avx2_available()) return read_plain_line_avx2;
  return sse41_available() ? read_plain_line_sse41 : read_plain_line_portable;
}

}  // namespace dv98
