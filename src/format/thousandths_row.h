// The seven F10.3 fields of an unranked values row at once, from the values' counts of
// millionths. Where the processor has SSE4.1 the arithmetic of the seven is done on vectors;
// the texts come from the tables of fixed_fast.h either way.
#pragma once

#include <cstdint>

namespace dv98 {

// Writes the 70 columns of seven F10.3 fields for the counts of millionths micro[0..6] and
// returns true, when every count is in the plain range, none ends in 500 and every whole part
// is below 1000; returns false otherwise (the columns are then to be written another way,
// field by field). What it writes is what put_thousandths_w<10> gives for each.
using ThousandthsRowWriter = bool (*)(char* dst, const std::int32_t* micro);

// The fastest writer this processor runs.
ThousandthsRowWriter thousandths_row_writer();

// The writers themselves; the SSE4.1 one may be called only where its processor has it.
bool put_thousandths_row_portable(char* dst, const std::int32_t* micro);
bool put_thousandths_row_sse41(char* dst, const std::int32_t* micro);

}  // namespace dv98
