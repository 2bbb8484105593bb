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

// The numbers of a run's summary report, as the run computed them.
struct RunResults {
  std::int32_t days = 0;               // mdays
  std::int32_t receptors = 0;          // maxrecpt
  double max_dv = 0.0;                 // the largest change (the largest rank-1 value)
  std::int32_t days_at_threshold = 0;  // days whose maximum reaches the threshold
  std::int32_t days_at_1 = 0;          // days whose maximum reaches 1.0
  std::int32_t m1_rank = 0;            // jnth
  double m1_dv = 0.0;
  std::int32_t m1_receptor = 0;
  std::int32_t m1_day = 0;
  std::int32_t m1_year = 0;
  double m2a_dv = 0.0;
  std::int32_t m2a_receptor = 0;
  std::int32_t m2a_day = 0;
  std::int32_t m2a_year = 0;
  std::int32_t m2a_days_at_threshold = 0;
  std::int32_t m2a_days_at_1 = 0;
  double m2b_dv = 0.0;
  std::int32_t m2b_receptor = 0;
  std::int32_t m2b_day1 = 0;
  std::int32_t m2b_year1 = 0;
  std::int32_t m2b_day2 = 0;
  std::int32_t m2b_year2 = 0;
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
