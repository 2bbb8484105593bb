// Fast reading of a record line whose every field is in its plain form: integer fields of
// blanks, an optional minus sign and digits; real fields the same, with the decimal point in
// the column its decimals put it in and digits after it. Nearly every line of a real file has
// this form. One vector pass classifies the characters of columns 1-117 and checks the whole
// layout at once; the fields are then converted without further checks. A line of any other
// form is left to the field-by-field readers, which give the same values for plain lines.
// Where the processor has SSE4.1 (or AVX2), the check and the conversions run on vectors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/record_layout.h"
#include "input/tables.h"

namespace dv98 {

// The fields of a plain line: values and coordinates as counts of units in slot field order
// (the seven values, then x and y), and the fields that read as -0.0, which a count of units
// cannot hold (bit k for slot field k).
struct PlainLine {
  std::int32_t year = 0;
  std::int32_t day = 0;
  std::int32_t recpt = 0;
  std::int32_t units[kSlotFields] = {};
  unsigned negative_zero = 0;
};

// Bit of slot field k in a field mask; kValueFields are the seven values (bit column - 1 for
// value column `column`), kCoordinateFields x and y.
inline constexpr unsigned field_bit(int k) { return 1U << static_cast<unsigned>(k); }
inline constexpr unsigned kValueFields = Tables::kAllColumns;
inline constexpr unsigned kCoordinateFields = field_bit(kFieldX) | field_bit(kFieldY);
inline constexpr unsigned kAllFields = kValueFields | kCoordinateFields;

// Reads columns 1-117 at p (all of them must be there) when every field is in its plain form
// and no CR, LF or end-of-file byte 0x1A stands among them; returns false otherwise. Year, day and receptor are
// always converted; of the real fields, only those whose bit is set in `fields` (the whole
// line is checked all the same); the others are left as they were.
using PlainLineReader = bool (*)(const char* p, unsigned fields, PlainLine& out);

// The fastest reader this processor runs.
PlainLineReader plain_line_reader();

// The readers themselves: the portable one, the SSE4.1 one, which may be called only where
// sse41_available(), and the AVX2 one, which checks the layout 32 columns at a time and may
// be called only where avx2_available().
bool read_plain_line_portable(const char* p, unsigned fields, PlainLine& out);
bool read_plain_line_sse41(const char* p, unsigned fields, PlainLine& out);
bool read_plain_line_avx2(const char* p, unsigned fields, PlainLine& out);
bool sse41_available();
bool avx2_available();

}  // namespace dv98
