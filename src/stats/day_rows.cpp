#include "stats/day_rows.h"

namespace dv98 {

void DayRowStats::start(std::int32_t receptors, std::int32_t mdays) {
  receptors_ = receptors;
  mdays_ = mdays;
  depth_ = statistics_depth(percentile_rank(mdays));
  const auto days = static_cast<std::size_t>(mdays);
  rankers_.clear();
  rankers_.reserve(static_cast<std::size_t>(receptors));
  for (std::int32_t p = 0; p < receptors; ++p) {
    rankers_.emplace_back(static_cast<std::uint32_t>(mdays), static_cast<std::size_t>(depth_));
  }
  daily_.assign(days, DailyMax{});
  at_threshold_.assign(days, 0);
  at_one_.assign(days, 0);
}

void DayRowStats::add_day(std::size_t d, std::span<const double> values) {
  // The first-ranked receptor of the day, with the receptors in order, as from the values
  // by cell.
  FirstRanked<double> first;
  std::int32_t at_threshold = 0;
  std::int32_t at_one = 0;
  const auto day = static_cast<std::uint32_t>(d);
  for (std::size_t p = 0; p < values.size(); ++p) {
    const double v = values[p];
    first.add(p, v);
    rankers_[p].add(day, v);
    at_threshold += v >= threshold_ ? 1 : 0;
    at_one += v >= 1.0 ? 1 : 0;
  }
  const std::size_t p = first.first();
  daily_[d] = {values[p], static_cast<std::int32_t>(p)};
  at_threshold_[d] = at_threshold;
  at_one_[d] = at_one;
}

Ranking DayRowStats::take_ranking() {
  Ranking r;
  r.maxrecpt = receptors_;
  r.mdays = mdays_;
  r.depth = depth_;
  const auto depth = static_cast<std::size_t>(depth_);
  r.day_of_rank.resize(static_cast<std::size_t>(receptors_) * depth);
  r.value_of_rank.resize(r.day_of_rank.size());
  const auto n = static_cast<std::uint32_t>(mdays_);
  for (std::size_t p = 0; p < rankers_.size(); ++p) {
    const std::span<const RankItem<double>> ranked = rankers_[p].finish();
    for (std::size_t k = 0; k < depth; ++k) {
      r.day_of_rank[p * depth + k] = rank_key_index(ranked[k], n);
      // The sort key holds the value itself: no value given here is -0.0.
      r.value_of_rank[p * depth + k] = rank_key_value<double>(ranked[k]);
    }
  }
  rankers_.clear();
  r.fraction = rank_fractions(mdays_);
  return r;
}

}  // namespace dv98
