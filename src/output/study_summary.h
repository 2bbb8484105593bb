// The summary of a study: one row per run directory, written as CSV, JSON or an overview
// page after every run has ended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stats/run_results.h"

namespace dv98 {

// One run of a study. What the run did not reach is absent.
struct StudyRow {
  std::string directory;  // as given on the command line
  int status = 0;         // the run's exit status (2 for a run that died by a signal)
  std::string message;    // empty for a normal end; else the stop line or the error message
  std::int64_t warnings = 0;          // warning lines the run wrote to standard error
  std::optional<std::string> name;    // the file-name prefix the run used
  std::optional<std::string> species;  // as the run used it
  std::optional<double> threshold;
  std::optional<RunResults> results;  // a run that ended normally
  std::optional<std::string> report;  // the report's path, relative to where dv98 started
  std::optional<std::string> page;    // the results page's path, where the run wrote one
};

// The summary's keys, in the order of the CSV columns and the JSON objects.
inline constexpr const char* kSummaryKeys[] = {
    "directory",
    "status",
    "message",
    "warnings",
    "name",
    "species",
    "threshold",
    "days",
    "receptors",
    "max_dv",
    "days_at_threshold",
    "days_at_1",
    "m1_rank",
    "m1_dv",
    "m1_receptor",
    "m1_day",
    "m1_year",
    "m2a_dv",
    "m2a_receptor",
    "m2a_day",
    "m2a_year",
    "m2a_days_at_threshold",
    "m2a_days_at_1",
    "m2b_dv",
    "m2b_receptor",
    "m2b_day1",
    "m2b_year1",
    "m2b_day2",
    "m2b_year2",
    "report",
};

// The summary's text forms. Texts whose bytes are not valid UTF-8 are written with each byte
// as its Latin-1 character; reals in the shortest text that reads back as the same double.
std::string summary_csv(const std::vector<StudyRow>& rows);
std::string summary_json(const std::vector<StudyRow>& rows);
// The overview page: self-contained, script-free XHTML.
std::string summary_page(const std::vector<StudyRow>& rows);

}  // namespace dv98
