// What the page's charts and table share: the run's sizes, the daily maxima and their
// ranking, and where the results lie among the days and receptors, all taken from the
// results.
#pragma once

#include <cstdint>
#include <vector>

#include "input/tables.h"
#include "pages/html_view.h"
#include "stats/methods.h"

namespace dv98::page {

struct Facts {
  const ViewData& v;
  std::int32_t maxrecpt = 0;
  std::int32_t mdays = 0;
  std::int32_t jnth = 0;
  const std::vector<std::uint32_t>& order;  // day positions by rank of their maximum
  std::int32_t m1_day_pos = -1;             // day position of the Method 1 value
  std::int32_t m2a_pos = -1;                // receptor positions of the Method 2a and 2b maxima
  std::int32_t m2b_pos = -1;

  explicit Facts(const ViewData& data)
      : v(data),
        maxrecpt(data.results.tables->maxrecpt),
        mdays(data.results.tables->mdays),
        jnth(data.results.rank->jnth),
        order(data.results.m1->day_order),
        m1_day_pos(data.results.m1->day98_m1),
        m2a_pos(data.results.m2a->pos98_m2a),
        m2b_pos(data.results.m2b->pos98_m2b) {}

  // The daily maximum of day position d.
  double maximum(std::size_t d) const { return v.results.m1->daily[d].value; }

  std::int32_t daily_pos(std::int32_t d) const {
    return v.results.m1->daily[static_cast<std::size_t>(d)].recpt_pos;
  }
  Date daily_date(std::int32_t d) const { return v.results.tables->receptor(daily_pos(d)).date(d); }
  std::int32_t daily_day(std::int32_t d) const { return daily_date(d).day; }
  std::int32_t daily_year(std::int32_t d) const { return daily_date(d).year; }
  std::int32_t daily_recpt(std::int32_t d) const { return v.results.tables->recpt(daily_pos(d)); }
  double m2a_value(std::int32_t p) const { return v.results.ranking->value(p, jnth - 1); }
};

}  // namespace dv98::page
