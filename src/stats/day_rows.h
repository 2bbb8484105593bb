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
#include <memory>
#include <span>
#include <vector>

#include "base/parallel.h"
#include "base/worker_pool.h"
#include "input/input_file.h"
#include "stats/methods.h"
#include "stats/sort.h"

namespace dv98 {

class DayRowStats final : public DayRowSink {
 public:
  // With `by_year`, the rows are also gathered year by year, by the year of each day row, so
  // that each year's statistics can be had as those of its rows alone. On several `threads`,
  // the rows are gathered in batches of about 2 MiB, each batch's days and receptors taken on
  // the threads (every receptor's ranker still takes its days in order), with the same
  // results as on one; `batch_rows`, when given, is the rows of a batch instead.
  explicit DayRowStats(double threshold, bool by_year = false, unsigned threads = 1,
                       std::size_t batch_rows = 0);

  void start(std::int32_t receptors, std::int32_t mdays) override;
  // Gives false, taking nothing, for a row of a year that already has as many rows as its
  // calendar year has days (a date came twice): its ranks would need more than its rankers
  // keep.
  bool add_day(std::size_t d, std::int32_t year, std::span<const std::int32_t> millionths) override;
  void discard() override;

  // Whether the rows were gathered year by year; the years of the rows, ascending.
  bool by_year() const { return by_year_; }
  std::vector<std::int32_t> years() const;
  // The day positions of the rows of year `year`, in order (none for a year of no rows).
  std::span<const std::uint32_t> year_days(std::int32_t year) const;
  // What the rows of year `year` alone, in their order, give: the statistics of a run on
  // them, each result once, as from the whole run's rows. Their ranks are read from the
  // year's rankers here, which are left as they are: these statistics must not outlive them.
  DayRowStats year_rows(std::int32_t year) const;

  // Once every row is in, each result once: the highest value of each day position; the
  // ranking of the ranks the statistics read (statistics_depth), with their values; the
  // receptors at or above the threshold, and at or above 1.0, by day position. The ranking's
  // receptors are finished on up to `threads` threads.
  // With years, the row statistics are kept for the years' own (year_rows) and given as
  // copies.
  std::vector<DailyMax> take_daily() {
    gather_pending();
    if (by_year_) return daily_;
    return std::move(daily_);
  }
  Ranking take_ranking(unsigned threads = 1);
  std::vector<std::int32_t> take_at_threshold() {
    gather_pending();
    if (by_year_) return at_threshold_;
    return std::move(at_threshold_);
  }
  std::vector<std::int32_t> take_at_one() {
    gather_pending();
    if (by_year_) return at_one_;
    return std::move(at_one_);
  }

 private:
  // The rows of one year: their day positions, in order, and every receptor's ranker of them,
  // by their place among the year's rows. A row's own statistics are the whole run's of its
  // day position. The rankers keep the ranks that a year of at most `fits` rows needs: as
  // many rows as its calendar year has days, or as the run has, whichever is fewer.
  struct YearPart {
    std::int32_t year = 0;
    std::uint32_t fits = 0;
    TopRankers rankers;
    std::vector<std::uint32_t> days;
  };

  std::int32_t threshold_units_;  // the least count whose value reaches the threshold
  bool by_year_ = false;
  std::int32_t receptors_ = 0;
  std::int32_t mdays_ = 0;
  std::int32_t depth_ = 0;
  std::vector<std::int32_t> year_depth_;  // by the rows a year may hold (kMostDaysInCalendarYear)
  TopRankers rankers_;                    // by receptor position
  // A year's statistics: its rankers, in the statistics of the whole run's rows, instead.
  const TopRankers* year_rankers_ = nullptr;
  std::vector<DailyMax> daily_;
  std::vector<std::int32_t> at_threshold_;
  std::vector<std::int32_t> at_one_;
  // In the order the years first come; each part stays where it was made, so that a batch
  // gathered beside the rows that come holds its rows' parts.
  std::vector<std::unique_ptr<YearPart>> years_;
  std::size_t last_year_ = 0;  // the part of the last row's year

  // The rows of a batch not yet gathered: their values, and for each its day position and
  // its place in its year's part (none without years).
  struct PendingRow {
    std::size_t d = 0;
    YearPart* part = nullptr;
    std::uint32_t e = 0;
  };
  struct Batch {
    std::vector<std::int32_t> values;  // row after row
    std::vector<PendingRow> rows;
  };
  // Gathers a batch on the calling thread.
  void gather(Batch& batch);
  // The own statistics of the batch's rows [first, last), and the rankers of receptor
  // positions [first, last) over every row of the batch.
  void gather_rows(const Batch& batch, std::size_t first, std::size_t last);
  void gather_rankers(const Batch& batch, std::size_t first, std::size_t last);
  // Room in the rankers of the batch's years for the years' rows so far, before the batch is
  // gathered.
  void grow_year_rankers(const Batch& batch);
  // The work of gathering a batch on the pool: its rows' own statistics and its receptors'
  // rankers, in blocks.
  void post_gather(Batch& batch);
  // Hands the filled batch over: it is gathered beside the next batch's rows, once the batch
  // before it is in.
  void hand_over();
  // Waits for the batch being gathered, if any.
  void finish_gathering();
  // Every row in: waits for the batch being gathered and gathers the one being filled.
  void gather_pending();
  // The part of `year`, made when the year first comes.
  YearPart& year_part(std::int32_t year);

  unsigned threads_ = 1;
  std::size_t batch_rows_ = 0;  // as given (0: about 2 MiB)
  std::size_t batch_ = 0;       // rows a batch gathers (0: every row at once, on one thread)
  Batch batches_[2];
  int filling_ = 0;             // the batch that takes the rows
  Batch* gathering_ = nullptr;  // the other one, while the pool gathers it
  // The threads that gather the batches, started once for every batch.
  std::unique_ptr<WorkerPool> pool_;
};

// The least count of millionths u (between -kPlainLimit and kPlainLimit + 1) whose value
// u / 10^6 is at or above `threshold`; kPlainLimit + 1 when no count's value is.
std::int32_t least_millionths_at(double threshold);

}  // namespace dv98
