// What a resumed study reuses: the stamps a run's row carries (the call that shaped it and
// its files' sizes and times of change), a summary read back, and whether each run's row in
// it is still what the run would give.
//
// A row is up to date when the run ended by itself (status 0 or 1), the call's options that
// shape the row are the same (its stamp_call, and the sheet's labels), and every file its
// stamp_files names has the same size and time of change as then. Anything else runs again.
#pragma once

#include <string>
#include <vector>

#include "study/arguments.h"
#include "summary/study_row.h"
#include "summary/summary_read.h"

namespace dv98 {

// The row's stamp_call: "dv98 VERSION", then " --by-year", " --html" and " --baseline B"
// where each was given.
std::string call_stamp(const char* version, bool by_year, bool html, const std::string& baseline);

// The stamp lines of the named files in the directory `dir` ("" or "." for the working
// one); a file that cannot be found has none.
std::vector<std::string> file_stamps(const std::string& dir, const std::vector<std::string>& names);

// Reads the summary `file` in the form `form` (kCsv or kJson). False, with a one-line message
// in `error` (without "dv98: ") that names the file, for one that cannot be read, that is
// not such a summary whole, or that another version of dv98 wrote (`version` is this one's).
bool read_dv98_summary(const std::string& file, const char* version, SummaryForm form,
                       SummaryRead& out, std::string& error);

// Reads the summary `file` (CSV or JSON, from its ending) when it exists. True with `exists`
// false where it does not; false, with a one-line message in `error` (without "dv98: "), for
// a file that cannot be read, that dv98 did not write or that another version wrote
// (`version` is this one's).
bool read_resume_summary(const std::string& file, const char* version, SummaryRead& out,
                         bool& exists, std::string& error);

// Why the run of `dir` with `labels` under the call `stamp` must run again though its row
// `old` (with the summary's label columns `old_labels`, and the call's `now_labels`) was
// found: "" where it is up to date.
std::string stale_reason(const StudyRow& old, const std::vector<std::string>& old_labels,
                         const std::string& dir, const std::vector<std::string>& labels,
                         const std::vector<std::string>& now_labels, const std::string& stamp);

}  // namespace dv98
