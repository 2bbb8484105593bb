// The F10.3 fields of an unranked values row at once, one per value column, from the values'
// counts of millionths. Where the processor has SSE4.1 the arithmetic of the fields is done on
// vectors, and the texts come from the tables of fixed_fast.h; the portable form works each
// field out in plain scalar code.
#pragma once

#include <cstdint>

#include "base/cpu.h"
#include "base/value_code.h"
#include "base/value_columns.h"
#include "format/fixed_fast.h"

namespace dv98 {

// The fields of a row: one per value column.
inline constexpr int kRowFields = kValueColumns;

// Writes the 10 * kRowFields columns of the F10.3 fields for the counts of millionths
// micro[0..kRowFields - 1] and returns true, when every count is in the plain range, none ends
// in 500 and every whole part is below 1000; returns false otherwise (the columns are then to
// be written another way, field by field). What it writes is what put_thousandths_w<10> gives for
// each.
using ThousandthsRowWriter = bool (*)(char* dst, const std::int32_t* micro);

// The portable writer, plain scalar code, the reference of the vector one.
bool put_thousandths_row_portable(char* dst, const std::int32_t* micro);

// Every form of the writer: the portable one and, where the build targets an x86 processor,
// the SSE4.1 one.
const VectorForms<ThousandthsRowWriter>& thousandths_row_forms();

// The fastest writer this processor runs.
ThousandthsRowWriter thousandths_row_writer();

// The F10.3 fields of the values held as the codes code[0..kRowFields - 1], whatever the codes:
// the row writer `put_row` where it takes the row, else field by field with
// put_millionths_f3_w, `value(k)` giving the double of field k. Returns the end of the
// 10 * kRowFields columns.
template <class ValueOf>
char* put_millionths_row(char* dst, ThousandthsRowWriter put_row, const ValueCode* code,
                         ValueOf&& value) {
  if (put_row(dst, code)) return dst + 10 * kRowFields;
  for (int k = 0; k < kRowFields; ++k) dst = put_millionths_f3_w<10>(dst, code[k], value(k));
  return dst;
}

}  // namespace dv98
