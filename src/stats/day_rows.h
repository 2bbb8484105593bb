// The statistics of a run without QA tables, gathered while the single pass reads the file,
// day row by day row, so that the analysed values need not be kept by cell: the first-ranked
// receptor of each day, every receptor's top ranks with their values, and how many receptors
// reach the threshold and 1.0 on each day. From these the methods give what they give from
// the values by cell.
//
// The values come as counts of millionths, which order and compare like the values: the
// statistics run on the integers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "input/input_file.h"
#include "stats/methods.h"
#include "stats/sort.h"

namespace dv98 {

class DayRowStats final : public DayRowSink {
 public:
  explicit DayRowStats(double threshold);

  void start(std::int32_t receptors, std::int32_t mdays) override;
  void add_day(std::size_t d, std::span<const std::int32_t> millionths) override;
  void discard() override;

  // Once every row is in, each result once: the highest value of each day position; the
  // ranking of the ranks the statistics read (statistics_depth), with their values; the
  // receptors at or above the threshold, and at or above 1.0, by day position. The ranking's
  // receptors are finished on up to `threads` threads.
  std::vector<DailyMax> take_daily() { return std::move(daily_); }
  Ranking take_ranking(unsigned threads = 1);
  std::vector<std::int32_t> take_at_threshold() { return std::move(at_threshold_); }
  std::vector<std::int32_t> take_at_one() { return std::move(at_one_); }

 private:
  std::int32_t threshold_units_;  // the least count whose value reaches the threshold
  std::int32_t receptors_ = 0;
  std::int32_t mdays_ = 0;
  std::int32_t depth_ = 0;
  std::vector<TopRanker<std::int64_t>> rankers_;  // by receptor position
  std::vector<DailyMax> daily_;
  std::vector<std::int32_t> at_threshold_;
  std::vector<std::int32_t> at_one_;
};

// The least count of millionths u (between -kPlainLimit and kPlainLimit + 1) whose value
// u / 10^6 is at or above `threshold`; kPlainLimit + 1 when no count's value is.
std::int32_t least_millionths_at(double threshold);

}  // namespace dv98
