// Method 1 year by year: the daily maxima grouped by the year of each day, each group ranked
// as Method 1 ranks all days, with the percentile rank of its own day count.
#pragma once

#include <cstdint>
#include <vector>

#include "input/tables.h"
#include "stats/methods.h"

namespace dv98 {

struct YearRow {
  std::int32_t year = 0;
  std::int32_t days = 0;        // day rows of the year
  std::int32_t jnth = 0;        // the percentile rank of that day count
  double value = 0.0;           // the jnth-highest daily maximum of the year
  std::int32_t day_pos = -1;    // its day position
  std::int32_t recpt = 0;       // its receptor number and day
  std::int32_t day = 0;
  std::int32_t ndays_ge_thr = 0;  // days of the year whose maximum reaches the threshold
  std::int32_t ndays_ge_1 = 0;    // and 1.0
};

// One row per year of the daily rows (Method 1's daily maxima, each dated as the Method 1 file
// dates it: the date of its receptor's cell), in the order the years first appear. Within a
// year the days keep their file order, so equal maxima rank as they do in Method 1.
std::vector<YearRow> method1_by_year(const Method1& m1, const Tables& t, double threshold);

}  // namespace dv98
