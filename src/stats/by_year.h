// The run's results year by year: each year's are those of a run on the input cut to that
// year's records, computed from the run's own tables by the same steps as the run's.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "input/tables.h"
#include "stats/methods.h"
#include "stats/run_results.h"

namespace dv98 {

struct YearResults {
  std::int32_t year = 0;
  RunResults results;
};

// Called with each year and its cut's tables, once the year's results are had.
using CutTablesFn = std::function<void(std::int32_t year, const Tables& cut)>;

// Whether a year's results cover fewer days than its calendar year has: a partial year, whose
// n and values are those of a shorter run (183 days give n = 4).
constexpr bool partial_year(const YearResults& y) {
  return y.results.mdays < days_in_calendar_year(y.year);
}

// One entry per year of the records in the tables, years ascending. A year's results are those
// of a run on the input cut to that year (the same header, then that year's records with a
// receptor number in range, in file order), under the run's analysed column `ispec` and
// threshold: the cut's receptors keep their ascending order, each its records of the year in
// file order, and mdays is the cut's records / its receptors, truncated. The cut is built as
// tables of its own, and its percentile rank, Methods 1, 2a and 2b and summary numbers come
// from the functions the run calls.
//
// Every record's analysed value is read from the tables, which must then keep column `ispec`;
// tables that do not may still be read where `values` holds the values by cell and no receptor
// has more records than the cells (its cells then hold every record). Otherwise the run's plan
// kept too little, and std::logic_error says so.
//
// The years run on up to `threads` threads, as many at once as there are threads, each one's
// statistics on those left to it; the results are the same on any number. `on_cut`, where
// given, sees each year's cut tables, one year at a time. A year's memory is that of its
// records: the years together take no more than the run's.
std::vector<YearResults> results_by_year(const Tables& tables, const AnalysedValues& values,
                                         int ispec, double threshold, unsigned threads = 1,
                                         const CutTablesFn& on_cut = {});

}  // namespace dv98
