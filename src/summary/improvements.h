// Each run's improvement over its baseline (`--baseline LABEL=VALUE`), worked out from the
// study's rows alone, so that every summary of the same rows (one call's, or a merge of
// parts') holds the same improvements.
//
// The runs are grouped by their labels other than LABEL. In each group, the run whose LABEL
// is VALUE is the baseline of the others; a group has at most one. A run's improvement in a
// period (its whole run, and each of its years) is the baseline's Method 1, 2a and 2b values
// minus the run's in the same period, absent where either has no result there. The baseline
// itself, and a run whose group has no baseline, have no improvements.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "summary/study_row.h"

namespace dv98 {

// The runs' baselines, LABEL=VALUE, as the command line names them.
struct BaselineChoice {
  std::string label;
  std::string value;
};

// Sets every run's baseline role and improvements (study_row.h) against the baseline
// `choice`; `labels` are the sample sheet's label columns, which each run's `labels` follow.
// False, with one line in `error` (and the runs left as they were), where LABEL is not one of
// `labels`, no run has VALUE for it, or two runs would both be the baseline of one group.
// Rows without results are fine: the checks need only the labels, so a study makes them on
// the sheet's rows before any run.
bool add_improvements(std::vector<StudyRow>& runs, const std::vector<std::string>& labels,
                      const BaselineChoice& choice, std::string& error);

// The runs that have no baseline in the study (role kWithoutBaseline).
std::size_t runs_without_baseline(const std::vector<StudyRow>& runs);

// Whether the runs were compared with a baseline: the summaries then hold the improvement
// keys, after every other key.
bool compared_with_baseline(const std::vector<StudyRow>& runs);

}  // namespace dv98
