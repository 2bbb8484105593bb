// The study's summary files, written once every run has ended.
#pragma once

#include <string>
#include <vector>

#include "study/arguments.h"
#include "summary/study_row.h"

namespace dv98 {

// False, with one line in `error` (without the program's name), when a summary file cannot be
// created: its directory is missing, is not a directory or cannot be written in, or the name
// is a directory. It only looks: nothing is created or truncated.
bool summary_creatable(const std::string& file, std::string& error);

// Writes the summary of the runs in its form to `file`, with the sample sheet's label
// columns; false, after a message on standard error, when it cannot be written (the file of
// that name is then left as it was, and no partial file is left).
bool write_summary(const std::string& file, SummaryForm form, const std::vector<StudyRow>& rows,
                   const std::vector<std::string>& labels);

}  // namespace dv98
