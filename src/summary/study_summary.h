// The summary of a study: one row per run directory, written as CSV, JSON or an overview
// page after every run has ended. The columns are the summary's fields (summary_fields.h).
#pragma once

#include <string>
#include <vector>

#include "summary/study_row.h"
#include "summary/summary_fields.h"

namespace dv98 {

// The summary's text forms, with a row for each run (its summary_rows()). Its columns are the
// fields, with the sample sheet's label columns `labels` after `directory` (each row holding
// one value per label). Texts whose bytes are not valid UTF-8 are written with each byte as
// its Latin-1 character; reals in the shortest text that reads back as the same double. Where
// the runs were compared with a baseline (add_improvements), the improvement fields follow
// every other column; else they are left out.
std::string summary_csv(const std::vector<StudyRow>& runs,
                        const std::vector<std::string>& labels = {});
std::string summary_json(const std::vector<StudyRow>& runs,
                         const std::vector<std::string>& labels = {});
// The overview page: self-contained, script-free XHTML, one table row per run.
std::string summary_page(const std::vector<StudyRow>& runs,
                         const std::vector<std::string>& labels = {});

}  // namespace dv98
