// A summary dv98 wrote, read back into the study's rows: the CSV or JSON text as
// summary_csv() and summary_json() write it, with each run's year rows folded back into its
// `years`, so that writing the runs again gives the same text. Texts read back as the UTF-8
// the summary holds; reals as the doubles their shortest text names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "summary/study_row.h"

namespace dv98 {

struct SummaryRead {
  std::vector<std::string> labels;  // the label columns, in order
  std::vector<StudyRow> runs;       // in the summary's order
  // Whether the summary holds the improvement keys. Their values are not read back: they
  // follow from the runs and the baseline (improvements.h).
  bool compared = false;
};

struct SummaryFault {
  enum Kind {
    kNotSummary,    // not CSV or JSON, or not the columns of a summary
    kOtherColumns,  // the columns of a summary of another version of dv98
    kCutShort,      // the text ends inside its last row
    kBadRow,        // a row whose values are not those of a summary row
  };
  Kind kind = kNotSummary;
  std::int64_t line = 0;  // the line of the fault, from 1 (0: the text as a whole)
  std::string what;
};

// False, with the fault, for text that is not such a summary whole.
bool read_summary_csv(std::string_view text, SummaryRead& out, SummaryFault& fault);
bool read_summary_json(std::string_view text, SummaryRead& out, SummaryFault& fault);

}  // namespace dv98
