#include "stats/run_results.h"

namespace dv98 {

RunResults run_results(const Tables& tables, const PercentileRank& rank, const Method1& m1,
                       const Method2a& m2a, const Method2b& m2b) {
  return RunResults{.days = tables.mdays,
                    .receptors = tables.maxrecpt,
                    .max_dv = m2a.dvmax,
                    .days_at_threshold = m1.ndays_max_ge_thr,
                    .days_at_1 = m1.ndays_max_ge_1,
                    .m1_rank = rank.jnth,
                    .m1_dv = m1.dv98_m1,
                    .m1_receptor = m1.irecpt98_m1,
                    .m1_day = m1.iday98_m1,
                    .m1_year = m1.iyear98_m1,
                    .m2a_dv = m2a.dv98_m2a,
                    .m2a_receptor = m2a.irecpt98_m2a,
                    .m2a_day = m2a.iday98_m2a,
                    .m2a_year = m2a.iyear98_m2a,
                    .m2a_days_at_threshold = m2a.ndays_ge_thr_m2a,
                    .m2a_days_at_1 = m2a.ndays_ge_1_m2a,
                    .m2b_dv = m2b.dv98_m2b,
                    .m2b_receptor = m2b.irecpt98_m2b,
                    .m2b_day1 = m2b.iday98hi_m2b,
                    .m2b_year1 = m2b.iyear98hi_m2b,
                    .m2b_day2 = m2b.iday98lo_m2b,
                    .m2b_year2 = m2b.iyear98lo_m2b};
}

RunResults run_results(const ResultsView& v) {
  return run_results(*v.tables, *v.rank, *v.m1, *v.m2a, *v.m2b);
}

}  // namespace dv98
