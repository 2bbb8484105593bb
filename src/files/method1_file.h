// The Method 1 daily first-high file, "PREFIX_Method1_1st-High_SP.txt": a heading, then one row
// per day position with the date, the receptor and place of that day's largest value, and the
// value itself.
#pragma once

#include "files/out_file.h"
#include "input/tables.h"
#include "stats/methods.h"

namespace dv98 {

// The value columns of the tables its rows read (bit column - 1): none, each day's value is
// Method 1's. The run without QA tables keeps no value column on this ground.
inline constexpr unsigned kMethod1FileColumns = 0;

// The heading line, written when the files are opened.
void write_method1_heading(OutFile& f);
// One row per day position, from Method 1's daily maxima and the cells they come from.
void write_method1_rows(OutFile& f, const Tables& tables, const Method1& m1);

}  // namespace dv98
