// The summary report, "PREFIX_dv_report_SP.txt": the title block, written as soon as the
// input's header is read, and the body with the run's counts and the results of Method 1,
// Method 2a and Method 2b, written once every other file of the run is complete.
#pragma once

#include <cstdint>
#include <string>

#include "input/input_file.h"
#include "output/out_file.h"
#include "stats/methods.h"

namespace dv98 {

// The title block: "Title from CALPOST:", the three title lines (A80), a blank line.
void write_report_titles(OutFile& f, const InputHeader& header);

// Everything the report body prints.
struct ReportValues {
  std::string species;
  double threshold = 0.0;
  std::int32_t mdays = 0;
  std::int32_t maxrecpt = 0;
  std::int32_t jnth = 0;
  const Method1* m1 = nullptr;
  const Method2a* m2a = nullptr;
  const Method2b* m2b = nullptr;
};
void write_report_body(OutFile& f, const ReportValues& v);

}  // namespace dv98
