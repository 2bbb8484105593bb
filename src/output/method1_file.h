// The Method 1 daily first-high file, "PREFIX_Method1_1st-High_SP.txt": a heading, then one row
// per day position with the date, the receptor and place of that day's largest value, and the
// value itself.
#pragma once

#include "input/tables.h"
#include "output/out_file.h"
#include "stats/methods.h"

namespace dv98 {

// The heading line, written when the files are opened.
void write_method1_heading(OutFile& f);
// One row per day position, from Method 1's daily maxima and the cells they come from.
void write_method1_rows(OutFile& f, const Tables& tables, const Method1& m1);

}  // namespace dv98
