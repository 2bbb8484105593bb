#include "stats/by_year.h"

#include <unordered_map>

#include "stats/methods.h"


namespace dv98 {

std::vector<YearRow> method1_by_year(const Method1& m1, const Tables& t, double threshold) {
  // The day positions of each year, in file order; the years in order of first appearance.
  std::vector<std::int32_t> years;
  std::vector<std::vector<std::int32_t>> days_of;
  std::unordered_map<std::int32_t, std::size_t> index;
  for (std::size_t d = 0; d < m1.daily.size(); ++d) {
    const auto di = static_cast<std::int32_t>(d);
    const std::int32_t year = t.receptor(m1.daily[d].recpt_pos).date(di).year;
    const auto [it, added] = index.try_emplace(year, years.size());
    if (added) {
      years.push_back(year);
      days_of.emplace_back();
    }
    days_of[it->second].push_back(di);
  }
  std::vector<YearRow> rows;
  rows.reserve(years.size());
  std::vector<double> maxima;
  for (std::size_t y = 0; y < years.size(); ++y) {
    const std::vector<std::int32_t>& days = days_of[y];
    YearRow row;
    row.year = years[y];
    row.days = static_cast<std::int32_t>(days.size());
    row.jnth = percentile_rank(row.days).jnth;
    maxima.clear();
    for (const std::int32_t d : days) maxima.push_back(m1.daily[static_cast<std::size_t>(d)].value);
    const RankedDays ranked = rank_days(maxima, threshold);
    row.ndays_ge_thr = ranked.ge_thr;
    row.ndays_ge_1 = ranked.ge_1;
    const std::int32_t d = days[ranked.order[static_cast<std::size_t>(row.jnth - 1)]];
    const DailyMax& at = m1.daily[static_cast<std::size_t>(d)];
    const ReceptorCells cells = t.receptor(at.recpt_pos);
    row.value = at.value;
    row.day_pos = d;
    row.recpt = cells.number();
    row.day = cells.date(d).day;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace dv98
