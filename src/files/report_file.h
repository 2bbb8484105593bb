// The summary report, "PREFIX_dv_report_SP.txt": the title block, written as soon as the
// input's header is read, and the body with the run's counts and the results of Method 1,
// Method 2a and Method 2b, written once every other file of the run is complete.
#pragma once

#include "files/out_file.h"
#include "input/input_file.h"
#include "stats/methods.h"
#include "stats/run_results.h"

namespace dv98 {

// The title block: "Title from CALPOST:", the three title lines (A80), a blank line.
void write_report_titles(OutFile& f, const InputHeader& header);

// The body: the run's sizes, species and threshold and the three methods' results, from the
// run's one view of its results.
void write_report_body(OutFile& f, const ResultsView& v);

}  // namespace dv98
