// The numbers of a run's summary report, gathered in one place from the results of the
// percentile rank and the three methods, for every reader of them: the study's summary row,
// and the rows of a run's years.
#pragma once

#include <cstdint>
#include <string>

#include "base/value_columns.h"
#include "input/input_file.h"
#include "input/tables.h"
#include "stats/methods.h"

namespace dv98 {

// The numbers of a run's summary report, as the run computed them. Each keeps the name the
// tables, the percentile rank and the methods give it (listed in run.cpp); the summary's keys
// for them, a file format of their own, are given beside each in the summary's field table.
struct RunResults {
  std::int32_t mdays = 0;             // the days of every receptor
  std::int32_t maxrecpt = 0;          // the receptors
  double dvmax = 0.0;                 // the largest change (the largest rank-1 value)
  std::int32_t ndays_max_ge_thr = 0;  // days whose maximum reaches the threshold
  std::int32_t ndays_max_ge_1 = 0;    // days whose maximum reaches 1.0
  std::int32_t jnth = 0;              // the rank of the 98th percentile
  double dv98_m1 = 0.0;               // Method 1, at a receptor on a day of a year
  std::int32_t irecpt98_m1 = 0;
  std::int32_t iday98_m1 = 0;
  std::int32_t iyear98_m1 = 0;
  double dv98_m2a = 0.0;  // Method 2a, at a receptor on a day of a year
  std::int32_t irecpt98_m2a = 0;
  std::int32_t iday98_m2a = 0;
  std::int32_t iyear98_m2a = 0;
  std::int32_t ndays_ge_thr_m2a = 0;
  std::int32_t ndays_ge_1_m2a = 0;
  double dv98_m2b = 0.0;  // Method 2b, at a receptor between the days of its bracketing ranks
  std::int32_t irecpt98_m2b = 0;
  std::int32_t iday98hi_m2b = 0;
  std::int32_t iyear98hi_m2b = 0;
  std::int32_t iday98lo_m2b = 0;
  std::int32_t iyear98lo_m2b = 0;
};

// The run's numbers from its tables' shape and its methods' results.
RunResults run_results(const Tables& tables, const PercentileRank& rank, const Method1& m1,
                       const Method2a& m2a, const Method2b& m2b);

// The results of a run as the run holds them, for every reader of them: the report, the page
// and the study's row. The view points into the run's own state and lives no longer than it.
struct ResultsView {
  const InputHeader* header = nullptr;
  Species species;  // the analysed column and its spelling as read
  double threshold = 0.0;
  const Tables* tables = nullptr;  // receptor numbers, coordinates and dates
  const PercentileRank* rank = nullptr;
  const Method1* m1 = nullptr;
  const Ranking* ranking = nullptr;
  const Method2a* m2a = nullptr;
  const Method2b* m2b = nullptr;
};

RunResults run_results(const ResultsView& v);

}  // namespace dv98
