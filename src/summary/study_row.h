// What a study's summary shows of one run: how it ended, and its results as far as it got.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stats/by_year.h"
#include "stats/run_results.h"

namespace dv98 {

// A run's improvement over its baseline in one period: the baseline's Method 1, 2a and 2b
// values minus the run's. Each is absent where the run or its baseline has no result in that
// period.
struct Improvement {
  std::optional<double> m1;
  std::optional<double> m2a;
  std::optional<double> m2b;
};

// How a run stands to the study's baseline (improvements.h); kNone where the study names none.
enum class BaselineRole { kNone, kBaseline, kCompared, kWithoutBaseline };

// One run of a study. What the run did not reach is absent.
struct StudyRow {
  std::string directory;            // as given on the command line or in the sample sheet
  std::vector<std::string> labels;  // the sample sheet's labels of the run, in its order
  // "all" for a run's own row; a year row's year.
  std::string period = "all";
  int status = 0;  // the run's exit status (2 for a run that died by a signal)
  // Empty for a normal end; else the stop's reason line or the error message, as standard
  // error shows it without the leading "dv98: ".
  std::string message;
  std::int64_t warnings = 0;               // warning lines the run wrote to standard error
  std::vector<std::string> warning_lines;  // and those lines, without the leading "dv98: "
  std::optional<std::string> name;         // the file-name prefix the run used
  std::optional<std::string> species;      // the code: ALL, SO4, NO3, OC, EC, PMC or PMF
  std::optional<double> threshold;
  std::optional<RunResults> results;  // a run that ended normally
  std::optional<std::string> report;  // the report's path, relative to where dv98 started
  std::optional<std::string> page;    // the results page's path, where the run wrote one
  // What a resumed study compares to tell whether the row still holds: "dv98 VERSION" and the
  // options that shaped the row (" --by-year", " --html", " --baseline LABEL=VALUE", in that
  // order, each where it was given).
  std::string stamp_call;
  // The size and time of change of the run's two input files, taken before it started, and
  // of each file it wrote, taken when it ended: "SIZE SECONDS.NANOSECONDS NAME" a line, NAME
  // in the run's directory.
  std::vector<std::string> stamp_files;
  // The names, in the run's directory, of the files the run wrote (no summary field: what
  // the stamps are taken of).
  std::vector<std::string> written;
  // The run's results year by year, where they were asked for: in the summary, a row for
  // each year after the run's own.
  std::vector<YearResults> years;
  // The warning lines of each of `years`, in their order: those of a run on the year's cut,
  // without the leading "dv98: ".
  std::vector<std::vector<std::string>> year_warning_lines;
  // Against the study's baseline, where it names one (add_improvements): the run's role, its
  // improvement in its own period, and one for each of `years`, in their order.
  BaselineRole baseline = BaselineRole::kNone;
  Improvement improvement;
  std::vector<Improvement> year_improvements;
};

// A run's rows in the summary: its own, then one per year of `years`, ascending, each with
// the run's facts, the year as its period, the year's results and improvement, an empty
// report and empty stamps.
std::vector<StudyRow> summary_rows(const StudyRow& run);

}  // namespace dv98
