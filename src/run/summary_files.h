// The study's summary files, written once every run has ended.
#pragma once

#include <string>
#include <vector>

#include "output/study_row.h"
#include "run/arguments.h"

namespace dv98 {

// Writes the summary in its form to `file`; false, after a message on standard error, when
// it cannot be written (no partial file is left).
bool write_summary(const std::string& file, SummaryForm form, const std::vector<StudyRow>& rows);

}  // namespace dv98
