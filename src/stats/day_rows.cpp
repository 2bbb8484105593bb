#include "stats/day_rows.h"

#include <algorithm>
#include <cmath>

#include "base/parallel.h"
#include "base/value_code.h"

namespace dv98 {
namespace {

double value_of(std::int64_t millionths) { return plain_code_value(millionths, 6); }

}  // namespace

std::int32_t least_millionths_at(double threshold) {
  constexpr std::int32_t kNone = kPlainLimit + 1;
  if (!(threshold <= value_of(kPlainLimit))) return kNone;  // above every value, or NaN
  if (threshold <= value_of(-kPlainLimit)) return -kPlainLimit;
  // Near threshold * 10^6; the division is monotonic, so a step or two settles it.
  auto u = static_cast<std::int64_t>(std::ceil(threshold * units_per_whole(6)));
  u = std::clamp<std::int64_t>(u, -kPlainLimit, kPlainLimit);
  while (u > -kPlainLimit && value_of(u - 1) >= threshold) --u;
  while (value_of(u) < threshold) ++u;
  return static_cast<std::int32_t>(u);
}

DayRowStats::DayRowStats(double threshold, bool by_year)
    : threshold_units_(least_millionths_at(threshold)), by_year_(by_year) {}

void DayRowStats::start(std::int32_t receptors, std::int32_t mdays) {
  receptors_ = receptors;
  mdays_ = mdays;
  depth_ = statistics_depth(percentile_rank(mdays));
  key_count_ = static_cast<std::uint32_t>(mdays);
  years_.clear();
  last_year_ = 0;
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

void DayRowStats::add_day(std::size_t d, std::int32_t year,
                          std::span<const std::int32_t> millionths) {
  const auto day = static_cast<std::uint32_t>(d);
  const std::int32_t threshold = threshold_units_;
  std::int32_t at_threshold = 0;
  std::int32_t at_one = 0;
  for (const std::int32_t u : millionths) {
    at_threshold += u >= threshold ? 1 : 0;
    at_one += u >= 1000000 ? 1 : 0;
  }
  for (std::size_t p = 0; p < millionths.size(); ++p) rankers_[p].add(day, millionths[p]);
  const std::size_t p = rank_first(millionths);
  daily_[d] = {value_of(millionths[p]), static_cast<std::int32_t>(p)};
  at_threshold_[d] = at_threshold;
  at_one_[d] = at_one;
  if (!by_year_) return;
  // The year's part; each year's rows are ranked by their place among the year's rows, with
  // sort keys made for mdays elements (at least as many), and the whole run's depth (at least
  // the depth the year's day count needs).
  if (last_year_ >= years_.size() || years_[last_year_].year != year) {
    last_year_ = 0;
    while (last_year_ < years_.size() && years_[last_year_].year != year) ++last_year_;
    if (last_year_ == years_.size()) {
      YearPart part;
      part.year = year;
      part.rankers.reserve(static_cast<std::size_t>(receptors_));
      for (std::int32_t r = 0; r < receptors_; ++r) {
        part.rankers.emplace_back(key_count_, static_cast<std::size_t>(depth_));
      }
      years_.push_back(std::move(part));
    }
  }
  YearPart& part = years_[last_year_];
  const auto e = static_cast<std::uint32_t>(part.daily.size());
  for (std::size_t r = 0; r < millionths.size(); ++r) part.rankers[r].add(e, millionths[r]);
  part.daily.push_back(daily_[d]);
  part.at_threshold.push_back(at_threshold);
  part.at_one.push_back(at_one);
}

std::vector<std::int32_t> DayRowStats::years() const {
  std::vector<std::int32_t> out;
  for (const YearPart& part : years_) out.push_back(part.year);
  std::sort(out.begin(), out.end());
  return out;
}

DayRowStats DayRowStats::year_rows(std::int32_t year) const {
  DayRowStats out(0.0);
  out.threshold_units_ = threshold_units_;
  for (const YearPart& part : years_) {
    if (part.year != year) continue;
    out.receptors_ = receptors_;
    out.mdays_ = static_cast<std::int32_t>(part.daily.size());
    out.depth_ = statistics_depth(percentile_rank(out.mdays_));
    out.key_count_ = key_count_;
    out.rankers_ = part.rankers;
    out.daily_ = part.daily;
    out.at_threshold_ = part.at_threshold;
    out.at_one_ = part.at_one;
  }
  return out;
}

void DayRowStats::discard() {
  receptors_ = 0;
  mdays_ = 0;
  depth_ = 0;
  rankers_.clear();
  daily_.clear();
  at_threshold_.clear();
  at_one_.clear();
  years_.clear();
  last_year_ = 0;
}

Ranking DayRowStats::take_ranking(unsigned threads) {
  Ranking r;
  r.maxrecpt = receptors_;
  r.mdays = mdays_;
  r.depth = depth_;
  const auto depth = static_cast<std::size_t>(depth_);
  r.day_of_rank.resize(static_cast<std::size_t>(receptors_) * depth);
  std::vector<double> values(r.day_of_rank.size());
  const std::uint32_t n = key_count_;
  // Each receptor's ranker is finished apart from the others.
  parallel_blocks(threads, rankers_.size(), 8, [&](std::size_t, std::size_t first,
                                                     std::size_t last) {
    for (std::size_t p = first; p < last; ++p) {
      const std::span<const RankItem<std::int64_t>> ranked = rankers_[p].finish();
      for (std::size_t k = 0; k < depth; ++k) {
        r.day_of_rank[p * depth + k] = rank_key_index(ranked[k], n);
        values[p * depth + k] = value_of(rank_key_value<std::int64_t>(ranked[k]));
      }
    }
  });
  rankers_.clear();
  r.own_values(std::move(values));
  r.fraction = rank_fractions(mdays_);
  return r;
}

}  // namespace dv98
