// The ranking of the doubles alone: every receptor's days ranked on their values, never on
// the tables' counts of units, which the program's ranking takes where it can. The tests
// hold that ranking, and the statistics drawn from it, to this one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "stats/methods.h"
#include "stats/sort.h"

namespace dv98::test {

// Every receptor's days of the values by cell `sel` (p * mdays + d), ranked to `depth`: all
// of them, or the top `depth` ranks only. The ranking views `sel`.
inline Ranking rank_on_values(std::span<const double> sel, std::int32_t maxrecpt,
                              std::int32_t mdays, std::int32_t depth) {
  Ranking r;
  r.maxrecpt = maxrecpt;
  r.mdays = mdays;
  r.depth = std::clamp(depth, 0, mdays);
  const auto md = static_cast<std::size_t>(mdays);
  const auto dd = static_cast<std::size_t>(r.depth);
  r.day_of_rank.resize(static_cast<std::size_t>(maxrecpt) * dd);
  std::vector<RankItem<double>> scratch;
  for (std::int32_t p = 0; p < maxrecpt; ++p) {
    const std::span<const double> keys(sel.data() + static_cast<std::size_t>(p) * md, md);
    const std::span<std::uint32_t> order(r.day_of_rank.data() + static_cast<std::size_t>(p) * dd,
                                         dd);
    if (dd < md) {
      rank_order_top(keys, order, scratch);
    } else {
      rank_order(keys, order, scratch);
    }
  }
  r.fraction = rank_fractions(mdays);
  r.view_values(sel);
  return r;
}

// The whole ranking.
inline Ranking rank_on_values(std::span<const double> sel, std::int32_t maxrecpt,
                              std::int32_t mdays) {
  return rank_on_values(sel, maxrecpt, mdays, mdays);
}

}  // namespace dv98::test
