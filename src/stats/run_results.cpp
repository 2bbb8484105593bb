// The numbers of a run's summary report gathered from the tables, the percentile rank and the
// three methods, each under the name it has there.
#include "stats/run_results.h"

namespace dv98 {

// Copies plain numbers only, so the result stays valid after the tables and method results are
// gone. The two pairs of day counts differ: Method 1's count day positions by their maximum over
// all receptors, Method 2a's count distinct dates among ranks jnth and below.
RunResults run_results(const Tables& tables, const PercentileRank& rank, const Method1& m1,
                       const Method2a& m2a, const Method2b& m2b) {
  // Designated initializers must follow the declaration order of RunResults, and a field left out
  // here would silently keep its default 0.
  return RunResults{.mdays = tables.mdays,
                    .maxrecpt = tables.maxrecpt,
                    .dvmax = m2a.dvmax,
                    .ndays_max_ge_thr = m1.ndays_max_ge_thr,
                    .ndays_max_ge_1 = m1.ndays_max_ge_1,
                    .jnth = rank.jnth,
                    .dv98_m1 = m1.dv98_m1,
                    .irecpt98_m1 = m1.irecpt98_m1,
                    .iday98_m1 = m1.iday98_m1,
                    .iyear98_m1 = m1.iyear98_m1,
                    .dv98_m2a = m2a.dv98_m2a,
                    .irecpt98_m2a = m2a.irecpt98_m2a,
                    .iday98_m2a = m2a.iday98_m2a,
                    .iyear98_m2a = m2a.iyear98_m2a,
                    .ndays_ge_thr_m2a = m2a.ndays_ge_thr_m2a,
                    .ndays_ge_1_m2a = m2a.ndays_ge_1_m2a,
                    .dv98_m2b = m2b.dv98_m2b,
                    .irecpt98_m2b = m2b.irecpt98_m2b,
                    .iday98hi_m2b = m2b.iday98hi_m2b,
                    .iyear98hi_m2b = m2b.iyear98hi_m2b,
                    .iday98lo_m2b = m2b.iday98lo_m2b,
                    .iyear98lo_m2b = m2b.iyear98lo_m2b};
}

// These five pointers default to null and must be set before the call; header and ranking are not
// read.
RunResults run_results(const ResultsView& v) {
  return run_results(*v.tables, *v.rank, *v.m1, *v.m2a, *v.m2b);
}

}  // namespace dv98
