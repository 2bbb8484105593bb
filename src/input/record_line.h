// Fast reading of a record line whose every field is in its plain form: integer fields of
// blanks, an optional minus sign and digits; real fields the same, with the decimal point in
// the column its decimals put it in and digits after it. Nearly every line of a real file has
// this form. The portable reader checks it field by field; where the processor has SSE4.1 (or
// AVX2), one vector pass classifies the characters of columns 1-117 and checks the whole
// layout at once, and the fields are then converted on vectors without further checks. A line
// of any other form is left to the field-by-field readers, which give the same values for
// plain lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/cpu.h"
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
// and no CR, LF or end-of-file byte 0x1A stands among them; returns false otherwise, having
// changed nothing. Year, day and receptor are always converted; of the real fields, only those
// whose bit is set in `fields` (the whole line is checked all the same); the others are left
// as they were.
using PlainLineReader = bool (*)(const char* p, unsigned fields, PlainLine& out);

// The portable reader: plain scalar code, field by field, the reference of the others.
bool read_plain_line_portable(const char* p, unsigned fields, PlainLine& out);

// Every form of the reader: the portable one and, where the build targets an x86 processor,
// the SSE4.1 one, which checks the layout 16 columns at a time, and the AVX2 one, 32 at a time.
const VectorForms<PlainLineReader>& plain_line_forms();

// The fastest reader this processor runs.
PlainLineReader plain_line_reader();

}  // namespace dv98
