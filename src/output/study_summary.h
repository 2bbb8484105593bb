// The summary of a study: one row per run directory, written as CSV, JSON or an overview
// page after every run has ended. The columns are the summary's fields (summary_fields.h).
#pragma once

#include <string>
#include <vector>

#include "output/study_row.h"
#include "output/summary_fields.h"

namespace dv98 {

// The summary's text forms. Texts whose bytes are not valid UTF-8 are written with each byte
// as its Latin-1 character; reals in the shortest text that reads back as the same double.
std::string summary_csv(const std::vector<StudyRow>& rows);
std::string summary_json(const std::vector<StudyRow>& rows);
// The overview page: self-contained, script-free XHTML.
std::string summary_page(const std::vector<StudyRow>& rows);

}  // namespace dv98
