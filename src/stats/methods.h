// The percentile rank and the three 98th-percentile methods, with their day counts.
#pragma once

#include <cstdint>
#include <vector>

#include "input/tables.h"

namespace dv98 {

struct PercentileRank {
  std::int32_t mdays = 0;
  float days = 0.0F;
  std::int32_t np = 0;
  std::int32_t jnth = 0;
};

// days = mdays as a 32-bit real; np = the 32-bit product 0.98f * days, truncated;
// jnth = mdays - np.
PercentileRank percentile_rank(std::int32_t mdays);

// The highest value of one day position over all receptors, and where it lies.
struct DailyMax {
  double value = 0.0;
  std::int32_t recpt_pos = 0;  // receptor position holding it
};

struct Method1 {
  std::vector<DailyMax> daily;  // by day position
  std::int32_t ndays_max_ge_thr = 0;
  std::int32_t ndays_max_ge_1 = 0;
  double dv98_m1 = 0.0;
  std::int32_t irecpt98_m1 = 0;
  std::int32_t iday98_m1 = 0;
  std::int32_t iyear98_m1 = 0;
};

// `sel` holds the analysed value of cell (p, d) at p * mdays + d.
Method1 compute_method1(const CellView& cells, const std::vector<double>& sel,
                        const PercentileRank& rank, double threshold);
// Method 1 from the highest value of every day position (the first-ranked receptor's).
Method1 method1_from_daily(const CellView& cells, std::vector<DailyMax> daily,
                           const PercentileRank& rank, double threshold);

// Every receptor's days ranked, highest first: day_at(p, k) is the day position of rank k,
// for the ranks k < depth that were ranked (all mdays of them, or only the top ones).
struct Ranking {
  std::int32_t maxrecpt = 0;
  std::int32_t mdays = 0;
  std::int32_t depth = 0;
  std::vector<std::uint32_t> day_of_rank;  // p * depth + k -> day position
  std::vector<double> fraction;            // by rank: (mdays - k) / (mdays + 1), k 0-based
  // The ranked values themselves (p * depth + k), where the values by cell are not kept.
  std::vector<double> value_of_rank;

  std::uint32_t day_at(std::int32_t p, std::int32_t k) const {
    return day_of_rank[static_cast<std::size_t>(p) * static_cast<std::size_t>(depth) +
                       static_cast<std::size_t>(k)];
  }
};

// Ranks every receptor's days: all of them, or with `depth` the top `depth` ranks only.
Ranking rank_receptors(const std::vector<double>& sel, std::int32_t maxrecpt, std::int32_t mdays);
Ranking rank_receptors(const std::vector<double>& sel, std::int32_t maxrecpt, std::int32_t mdays,
                       std::int32_t depth);
// The same ranking of the analysed column `column` of the tables (sel holds its values):
// receptors whose values are all counts of units are ranked on those integers.
Ranking rank_receptors(const std::vector<double>& sel, const CellView& cells, int column,
                       std::int32_t depth);

// The ranks the statistics read (Method 2a's rank jnth, Method 2b's bracketing ranks, rank
// 1): every rank they use lies below this depth.
std::int32_t statistics_depth(const PercentileRank& rank);

// The ranked value at receptor position p and rank k (0-based): from `sel`, the values by
// cell, unless the ranking holds its values.
inline double ranked_value(const std::vector<double>& sel, const Ranking& r, std::int32_t p,
                           std::int32_t k) {
  if (!r.value_of_rank.empty()) {
    return r.value_of_rank[static_cast<std::size_t>(p) * static_cast<std::size_t>(r.depth) +
                           static_cast<std::size_t>(k)];
  }
  return sel[static_cast<std::size_t>(p) * static_cast<std::size_t>(r.mdays) + r.day_at(p, k)];
}

// The rank fractions (mdays - k) / (mdays + 1) of ranks k = 0..mdays-1.
std::vector<double> rank_fractions(std::int32_t mdays);

struct Method2b {
  // Per receptor position.
  std::vector<double> dv_max98_by_rec;
  std::vector<double> dv_98high;
  std::vector<double> dv_98low;
  std::vector<std::int32_t> idv_max98_rec;
  std::vector<std::int32_t> idv_max98_day1s;
  std::vector<std::int32_t> idv_max98_year1s;
  std::vector<std::int32_t> idv_max98_day2s;
  std::vector<std::int32_t> idv_max98_year2s;
  // Over receptors.
  double dv98_m2b = 0.0;
  std::int32_t irecpt98_m2b = 0;
  std::int32_t iday98hi_m2b = 0;
  std::int32_t iyear98hi_m2b = 0;
  std::int32_t iday98lo_m2b = 0;
  std::int32_t iyear98lo_m2b = 0;
};

Method2b compute_method2b(const CellView& cells, const std::vector<double>& sel,
                          const Ranking& ranking);

struct Method2a {
  double dv98_m2a = 0.0;  // largest rank-jnth value
  double dvmax = 0.0;     // largest rank-1 value
  std::int32_t ndays_ge_thr_m2a = 0;
  std::int32_t ndays_ge_1_m2a = 0;
  std::int32_t irecpt98_m2a = 0;
  std::int32_t iday98_m2a = 0;
  std::int32_t iyear98_m2a = 0;
};

// The largest value at rank k (0-based) over all receptors.
double max_at_rank(const std::vector<double>& sel, const Ranking& ranking, std::int32_t k);

// Distinct non-zero day codes (year * 1000 + day) among ranks jnth..mdays of every receptor
// with a value at or above the threshold, and at or above 1.0.
void count_method2a_days(const CellView& cells, const std::vector<double>& sel,
                         const Ranking& ranking, const PercentileRank& rank, double threshold,
                         Method2a& out);
// The same counts from the number of receptors at or above the threshold (`at_threshold`)
// and 1.0 (`at_one`) at each day position, for cells whose every receptor shares the date of
// each day position: the top ranks 1..jnth-1 of every receptor are taken out of them.
void count_method2a_days_by_day(const CellView& cells, const std::vector<double>& sel,
                                const Ranking& ranking, const PercentileRank& rank,
                                double threshold, std::vector<std::int32_t> at_threshold,
                                std::vector<std::int32_t> at_one, Method2a& out);

// Receptor, day and year of the Method 2a value: the last receptor position whose rank-jnth
// value equals it.
void locate_method2a(const CellView& cells, const std::vector<double>& sel, const Ranking& ranking,
                     const PercentileRank& rank, Method2a& out);

// The percentile constant: the 32-bit real nearest 0.98.
inline constexpr float kPercentile = 0.98F;

}  // namespace dv98
