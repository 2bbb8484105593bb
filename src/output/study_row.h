// What a study's summary shows of one run: how it ended, and its results as far as it got.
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
  // Empty for a normal end; else the stop's reason line or the error message, as standard
  // error shows it without the leading "dv98: ".
  std::string message;
  std::int64_t warnings = 0;  // warning lines the run wrote to standard error
  std::vector<std::string> warning_lines;  // and those lines, without the leading "dv98: "
  std::optional<std::string> name;    // the file-name prefix the run used
  std::optional<std::string> species;  // the code: ALL, SO4, NO3, OC, EC, PMC or PMF
  std::optional<double> threshold;
  std::optional<RunResults> results;  // a run that ended normally
  std::optional<std::string> report;  // the report's path, relative to where dv98 started
  std::optional<std::string> page;    // the results page's path, where the run wrote one
};

}  // namespace dv98
