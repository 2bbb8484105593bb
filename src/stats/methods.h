// The percentile rank and the three 98th-percentile methods, with their day counts.
#pragma once

#include <cstdint>
#include <span>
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

// Method 1: the highest value of each day position over all receptors (the daily maxima),
// and the jnth-highest of them.
struct Method1 {
  std::vector<DailyMax> daily;           // by day position
  std::vector<std::uint32_t> day_order;  // day positions by rank of their maximum, highest first
  std::int32_t day98_m1 = -1;            // day position of the Method 1 value
  std::int32_t ndays_max_ge_thr = 0;
  std::int32_t ndays_max_ge_1 = 0;
  double dv98_m1 = 0.0;
  std::int32_t irecpt98_m1 = 0;
  std::int32_t iday98_m1 = 0;
  std::int32_t iyear98_m1 = 0;
};

// Every receptor's days ranked, highest first: day_at(p, k) is the day position of rank k,
// for the ranks k < depth that were ranked (all mdays of them, or only the top ones), and
// value(p, k) its value. The ranking owns its values, or views the values by cell it was
// ranked from, which must then outlive it.
class Ranking {
 public:
  std::int32_t maxrecpt = 0;
  std::int32_t mdays = 0;
  std::int32_t depth = 0;
  std::vector<std::uint32_t> day_of_rank;  // p * depth + k -> day position
  std::vector<double> fraction;            // by rank: (mdays - k) / (mdays + 1), k 0-based

  std::uint32_t day_at(std::int32_t p, std::int32_t k) const {
    return day_of_rank[static_cast<std::size_t>(p) * static_cast<std::size_t>(depth) +
                       static_cast<std::size_t>(k)];
  }
  double value(std::int32_t p, std::int32_t k) const {
    if (!by_cell_) {
      return ranked_[static_cast<std::size_t>(p) * static_cast<std::size_t>(depth) +
                     static_cast<std::size_t>(k)];
    }
    return cells_[static_cast<std::size_t>(p) * static_cast<std::size_t>(mdays) + day_at(p, k)];
  }
  // The values by rank, p * depth + k.
  void own_values(std::vector<double> ranked) {
    ranked_ = std::move(ranked);
    cells_ = {};
    by_cell_ = false;
  }
  // The values by cell, p * mdays + d.
  void view_values(std::span<const double> cells) {
    ranked_ = {};
    cells_ = cells;
    by_cell_ = true;
  }

 private:
  std::vector<double> ranked_;
  std::span<const double> cells_;
  bool by_cell_ = false;
};

// Ranks every receptor's days of the analysed column `column` of the tables, whose values
// `cell_values` holds by cell (p * mdays + d): all of them, or with `depth` below mdays the top
// `depth` ranks only, on up to `threads` threads (the same ranking at any count). Receptors whose
// values are all counts of units are ranked on those integers where every rank is asked for.
// The ranking views `cell_values`.
Ranking rank_receptors(std::span<const double> cell_values, const Tables& tables, int column,
                       std::int32_t depth, unsigned threads = 1);

// The ranks the statistics read (Method 2a's rank jnth, Method 2b's bracketing ranks, rank
// 1): every rank they use lies below this depth.
std::int32_t statistics_depth(const PercentileRank& rank);

// The rank fractions (mdays - k) / (mdays + 1) of ranks k = 0..mdays-1.
std::vector<double> rank_fractions(std::int32_t mdays);

// Day codes year * 1000 + day, a day possibly more than once.
struct DayCodes {
  std::vector<std::int64_t> at_threshold;
  std::vector<std::int64_t> at_one;
};

// Where the statistics take the analysed values from: the values by cell, or what the
// reading gathered day row by day row. Each gives the same results, on any number of threads
// (`threads`, at least 1: 1 is the calling thread alone).
class AnalysedValues {
 public:
  explicit AnalysedValues(const Tables& tables) : tables_(tables) {}
  virtual ~AnalysedValues() = default;
  AnalysedValues(const AnalysedValues&) = delete;
  AnalysedValues& operator=(const AnalysedValues&) = delete;

  const Tables& tables() const { return tables_; }
  // The first-ranked receptor of each day position, with its value.
  virtual std::vector<DailyMax> daily_maxima(unsigned threads) = 0;
  // Every receptor's days ranked to `depth`: mdays, or at most statistics_depth for a source
  // that gathered only the top ranks.
  virtual Ranking rank(std::int32_t depth, unsigned threads) = 0;
  // The days of the cells of ranks `top`..mdays-1 (0-based) of every receptor whose value is
  // at or above `threshold`, and at or above 1.0; `ranking` is this source's own.
  virtual DayCodes days_at(const Ranking& ranking, std::int32_t top, double threshold,
                           unsigned threads) = 0;

 private:
  const Tables& tables_;
};

// Days ranked by their maxima, highest first (positions into the maxima given), with the
// number of days whose maximum reaches the threshold and 1.0: Method 1's ranking, of the
// whole run or of any part of its days.
struct RankedDays {
  std::vector<std::uint32_t> order;
  std::int32_t ge_thr = 0;
  std::int32_t ge_1 = 0;
};
RankedDays rank_days(std::span<const double> maxima, double threshold);

// Method 1 from the source's daily maxima, gathered on up to `threads` threads.
Method1 compute_method1(AnalysedValues& values, const PercentileRank& rank, double threshold,
                        unsigned threads = 1);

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
  std::int32_t pos98_m2b = -1;  // receptor position of dv98_m2b
  std::int32_t irecpt98_m2b = 0;
  std::int32_t iday98hi_m2b = 0;
  std::int32_t iyear98hi_m2b = 0;
  std::int32_t iday98lo_m2b = 0;
  std::int32_t iyear98lo_m2b = 0;
};

Method2b compute_method2b(const Tables& tables, const Ranking& ranking);

struct Method2a {
  double dv98_m2a = 0.0;  // largest rank-jnth value
  double dvmax = 0.0;     // largest rank-1 value
  std::int32_t ndays_ge_thr_m2a = 0;
  std::int32_t ndays_ge_1_m2a = 0;
  std::int32_t pos98_m2a = -1;  // receptor position of dv98_m2a
  std::int32_t irecpt98_m2a = 0;
  std::int32_t iday98_m2a = 0;
  std::int32_t iyear98_m2a = 0;
};

// The largest value at rank k (0-based) over all receptors.
double max_at_rank(const Ranking& ranking, std::int32_t k);

// Method 2a: the largest rank-jnth and rank-1 values; the distinct non-zero days among ranks
// jnth..mdays of every receptor with a value at or above the threshold, and at or above 1.0;
// and the receptor, day and year of the Method 2a value (the last receptor position whose
// rank-jnth value equals it).
Method2a compute_method2a(AnalysedValues& values, const Ranking& ranking,
                          const PercentileRank& rank, double threshold, unsigned threads = 1);

// The number of distinct non-zero day codes (year * 1000 + day of the records).
std::int32_t count_distinct_nonzero(const std::vector<std::int64_t>& codes);

// The percentile constant: the 32-bit real nearest 0.98.
inline constexpr float kPercentile = 0.98F;

}  // namespace dv98
