// The seven F10.3 fields of an unranked values row at once, from the values' counts of
// millionths. Where the processor has SSE4.1 the arithmetic of the seven is done on vectors,
// and the texts come from the tables of fixed_fast.h; the portable form works each field out
// in plain scalar code.
#pragma once

#include <cstdint>

#include "base/cpu.h"
#include "base/value_code.h"
#include "format/fixed_fast.h"

namespace dv98 {

// The fields of a row.
inline constexpr int kRowFields = 7;

// Writes the 70 columns of seven F10.3 fields for the counts of millionths micro[0..6] and
// returns true, when every count is in the plain range, none ends in 500 and every whole part
// is below 1000; returns false otherwise (the columns are then to be written another way,
// field by field). What it writes is what put_thousandths_w<10> gives for each.
using ThousandthsRowWriter = bool (*)(char* dst, const std::int32_t* micro);

// The portable writer, plain scalar code, the reference of the vector one.
bool put_thousandths_row_portable(char* dst, const std::int32_t* micro);

// Every form of the writer: the portable one and, where the build targets an x86 processor,
// the SSE4.1 one.
const VectorForms<ThousandthsRowWriter>& thousandths_row_forms();

// The fastest writer this processor runs.
ThousandthsRowWriter thousandths_row_writer();

// The seven F10.3 fields of the values held as the codes code[0..6], whatever the codes: the
// row writer `put_row` where it takes the row, else field by field with put_millionths_f3_w,
// `value(k)` giving the double of field k. Returns the end of the 70 columns.
template <class ValueOf>
char* put_millionths_row(char* dst, ThousandthsRowWriter put_row, const ValueCode* code,
                         ValueOf&& value) {
  if (put_row(dst, code)) return dst + 10 * kRowFields;
  for (int k = 0; k < kRowFields; ++k) dst = put_millionths_f3_w<10>(dst, code[k], value(k));
  return dst;
}

}  // namespace dv98
