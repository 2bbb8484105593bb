// The day-row statistics gathered during the single pass: each day row's own counts and
// first-ranked receptor, and every receptor's top ranks, kept by rankers that take the rows in
// order. Receptors and rows are worked apart from each other, so that the results are the
// same on any number of threads.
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

DayRowStats::DayRowStats(double threshold, bool by_year, unsigned threads, std::size_t batch_rows)
    : threshold_units_(least_millionths_at(threshold)),
      by_year_(by_year),
      threads_(std::max(threads, 1U)),
      batch_rows_(batch_rows) {}

void DayRowStats::start(std::int32_t receptors, std::int32_t mdays) {
  receptors_ = receptors;
  mdays_ = mdays;
  depth_ = statistics_depth(percentile_rank(mdays));
  // The ranks a year of up to n rows needs, for each n a year may hold: the most that any day
  // count up to n needs.
  year_depth_.assign(1, 1);
  if (by_year_) {
    const std::int32_t most = std::min(mdays, kMostDaysInCalendarYear);
    for (std::int32_t n = 1; n <= most; ++n) {
      year_depth_.push_back(std::max(year_depth_.back(), statistics_depth(percentile_rank(n))));
    }
  }
  years_.clear();
  last_year_ = 0;
  const auto days = static_cast<std::size_t>(mdays);
  rankers_ = TopRankers(static_cast<std::size_t>(receptors), static_cast<std::uint32_t>(mdays),
                        static_cast<std::size_t>(depth_));
  daily_.assign(days, DailyMax{});
  at_threshold_.assign(days, 0);
  at_one_.assign(days, 0);
  finish_gathering();
  for (Batch& b : batches_) b.rows.clear();
  filling_ = 0;
  batch_ = 0;
  if (threads_ > 1 && receptors > 0) {
    constexpr std::size_t kBatchBytes = std::size_t{2} << 20U;
    batch_ = batch_rows_ > 0
                 ? batch_rows_
                 : std::clamp<std::size_t>(
                       kBatchBytes / (static_cast<std::size_t>(receptors) * sizeof(std::int32_t)),
                       1, 4096);
    for (Batch& b : batches_) {
      b.values.resize(batch_ * static_cast<std::size_t>(receptors));
      b.rows.reserve(batch_);
    }
    // As many as the single pass reads on, at most (beyond 8 threads it is bound by the
    // copying of its bytes): the batches are gathered beside the reading.
    if (!pool_) pool_ = std::make_unique<WorkerPool>(std::min(threads_, 8U));
  }
}

DayRowStats::YearPart& DayRowStats::year_part(std::int32_t year) {
  if (last_year_ >= years_.size() || years_[last_year_]->year != year) {
    last_year_ = 0;
    while (last_year_ < years_.size() && years_[last_year_]->year != year) ++last_year_;
    if (last_year_ == years_.size()) {
      auto made = std::make_unique<YearPart>();
      YearPart& part = *made;
      part.year = year;
      part.fits =
          static_cast<std::uint32_t>(std::min<std::int64_t>(mdays_, days_in_calendar_year(year)));
      // A year may hold few of the rows: its rankers grow as its rows come, so that the
      // years' rankers together hold no more than the rows.
      part.rankers =
          TopRankers(static_cast<std::size_t>(receptors_), static_cast<std::uint32_t>(mdays_),
                     static_cast<std::size_t>(year_depth_[part.fits]), 0U);
      years_.push_back(std::move(made));
    }
  }
  return *years_[last_year_];
}

namespace {

// A day row's own statistics: the receptors at or above the threshold and 1.0, and the
// first-ranked receptor with its value.
struct RowStats {
  std::int32_t at_threshold = 0;
  std::int32_t at_one = 0;
  DailyMax first;
};

RowStats row_stats(std::span<const std::int32_t> millionths, std::int32_t threshold) {
  RowStats r;
  for (const std::int32_t u : millionths) {
    r.at_threshold += u >= threshold ? 1 : 0;
    r.at_one += u >= 1000000 ? 1 : 0;
  }
  const std::size_t p = rank_first(millionths);
  r.first = {value_of(millionths[p]), static_cast<std::int32_t>(p)};
  return r;
}

}  // namespace

bool DayRowStats::add_day(std::size_t d, std::int32_t year,
                          std::span<const std::int32_t> millionths) {
  // The row's year's part, and its place among the year's rows.
  YearPart* part = nullptr;
  std::uint32_t e = 0;
  if (by_year_) {
    part = &year_part(year);
    if (part->days.size() >= part->fits) return false;
    e = static_cast<std::uint32_t>(part->days.size());
    part->days.push_back(static_cast<std::uint32_t>(d));
  }
  if (batch_ > 0) {
    // Kept for the batch, which its year's rankers take with the other rows' values.
    Batch& b = batches_[filling_];
    std::copy(millionths.begin(), millionths.end(),
              b.values.begin() + static_cast<std::ptrdiff_t>(b.rows.size() * millionths.size()));
    b.rows.push_back(PendingRow{d, part, e});
    const bool last = d + 1 == static_cast<std::size_t>(mdays_);
    if (b.rows.size() == batch_ || last) hand_over();
    // The years' statistics are read as they stand once the last row is in (year_rows).
    if (last && by_year_) finish_gathering();
    return true;
  }
  const auto day = static_cast<std::uint32_t>(d);
  const RowStats st = row_stats(millionths, threshold_units_);
  rankers_.add(day, 0, millionths);
  daily_[d] = st.first;
  at_threshold_[d] = st.at_threshold;
  at_one_[d] = st.at_one;
  if (part != nullptr) {
    part->rankers.reserve(std::size_t{e} + 1);
    part->rankers.add(e, 0, millionths);
  }
  return true;
}

void DayRowStats::finish_gathering() {
  if (gathering_ == nullptr) return;
  Batch& b = *gathering_;
  gathering_ = nullptr;
  pool_->wait();
  b.rows.clear();
}

void DayRowStats::hand_over() {
  finish_gathering();
  // The rows' statistics go to entries of their own, which the rows after them never touch;
  // their years' rankers stay in parts that the rows after them do not move.
  Batch& b = batches_[filling_];
  grow_year_rankers(b);
  post_gather(b);
  gathering_ = &b;
  filling_ ^= 1;
}

void DayRowStats::gather_pending() {
  finish_gathering();
  Batch& b = batches_[filling_];
  if (b.rows.empty()) return;
  if (pool_) {
    grow_year_rankers(b);
    post_gather(b);
    gathering_ = &b;
    finish_gathering();
  } else {
    gather(b);
  }
}

void DayRowStats::grow_year_rankers(const Batch& batch) {
  // Each year's rankers get room for what they keep after the year's rows so far, here
  // between batches rather than on the gathering threads as the keys come: a year's room stays
  // within its rows, and the threads allocate nothing.
  const YearPart* grown = nullptr;
  for (const PendingRow& row : batch.rows) {
    if (row.part == nullptr || row.part == grown) continue;
    grown = row.part;
    row.part->rankers.reserve(row.part->days.size());
  }
}

void DayRowStats::post_gather(Batch& batch) {
  // Each row's own statistics, rows apart from each other, and the rankers, receptors apart
  // from each other, each taking the rows in order: neither touches what the other writes, so
  // both kinds of block are posted at once.
  const std::size_t rows = batch.rows.size();
  const auto n = static_cast<std::size_t>(receptors_);
  const std::size_t row_blocks = block_count(threads_, rows, 4);
  const std::size_t receptor_blocks = block_count(threads_, n, 64);
  pool_->post(row_blocks + receptor_blocks,
              [this, &batch, rows, n, row_blocks, receptor_blocks](std::size_t b) {
                if (b < row_blocks) {
                  gather_rows(batch, rows * b / row_blocks, rows * (b + 1) / row_blocks);
                } else {
                  const std::size_t r = b - row_blocks;
                  gather_rankers(batch, n * r / receptor_blocks, n * (r + 1) / receptor_blocks);
                }
              });
}

void DayRowStats::gather_rows(const Batch& batch, std::size_t first, std::size_t last) {
  const auto n = static_cast<std::size_t>(receptors_);
  for (std::size_t k = first; k < last; ++k) {
    const PendingRow& row = batch.rows[k];
    const RowStats st =
        row_stats(std::span<const std::int32_t>(batch.values.data() + k * n, n), threshold_units_);
    daily_[row.d] = st.first;
    at_threshold_[row.d] = st.at_threshold;
    at_one_[row.d] = st.at_one;
  }
}

void DayRowStats::gather_rankers(const Batch& batch, std::size_t first, std::size_t last) {
  const auto n = static_cast<std::size_t>(receptors_);
  for (std::size_t k = 0; k < batch.rows.size(); ++k) {
    const PendingRow& row = batch.rows[k];
    const std::span<const std::int32_t> keys(batch.values.data() + k * n + first, last - first);
    rankers_.add(static_cast<std::uint32_t>(row.d), first, keys);
    if (row.part != nullptr) row.part->rankers.add(row.e, first, keys);
  }
}

void DayRowStats::gather(Batch& batch) {
  gather_rows(batch, 0, batch.rows.size());
  gather_rankers(batch, 0, static_cast<std::size_t>(receptors_));
  batch.rows.clear();
}

std::vector<std::int32_t> DayRowStats::years() const {
  std::vector<std::int32_t> out;
  for (const std::unique_ptr<YearPart>& part : years_) out.push_back(part->year);
  std::sort(out.begin(), out.end());
  return out;
}

std::span<const std::uint32_t> DayRowStats::year_days(std::int32_t year) const {
  for (const std::unique_ptr<YearPart>& part : years_) {
    if (part->year == year) return part->days;
  }
  return {};
}

DayRowStats DayRowStats::year_rows(std::int32_t year) const {
  DayRowStats out(0.0);
  out.threshold_units_ = threshold_units_;
  for (const std::unique_ptr<YearPart>& made : years_) {
    const YearPart& part = *made;
    if (part.year != year) continue;
    out.receptors_ = receptors_;
    out.mdays_ = static_cast<std::int32_t>(part.days.size());
    out.depth_ = statistics_depth(percentile_rank(out.mdays_));
    // The rankers kept at least the ranks of the year's day count (add_day took no more rows).
    out.year_rankers_ = &part.rankers;
    for (const std::uint32_t d : part.days) {
      out.daily_.push_back(daily_[d]);
      out.at_threshold_.push_back(at_threshold_[d]);
      out.at_one_.push_back(at_one_[d]);
    }
  }
  return out;
}

void DayRowStats::discard() {
  // A batch still being gathered ends first: it uses what is cleared here.
  try {
    finish_gathering();
  } catch (...) {
    // the rows are forgotten anyway
  }
  gathering_ = nullptr;
  receptors_ = 0;
  mdays_ = 0;
  depth_ = 0;
  rankers_ = TopRankers();
  daily_.clear();
  at_threshold_.clear();
  at_one_.clear();
  years_.clear();
  last_year_ = 0;
  for (Batch& b : batches_) b.rows.clear();
}

Ranking DayRowStats::take_ranking(unsigned threads) {
  gather_pending();
  Ranking r;
  r.maxrecpt = receptors_;
  r.mdays = mdays_;
  r.depth = depth_;
  const auto depth = static_cast<std::size_t>(depth_);
  r.day_of_rank.resize(static_cast<std::size_t>(receptors_) * depth);
  std::vector<double> values(r.day_of_rank.size());
  const TopRankers& rankers = year_rankers_ != nullptr ? *year_rankers_ : rankers_;
  // Each receptor's ranks are read apart from the others.
  parallel_blocks(threads, rankers.size(), 8,
                  [&](std::size_t, std::size_t first, std::size_t last) {
                    for (std::size_t p = first; p < last; ++p) {
                      for (std::size_t k = 0; k < depth; ++k) {
                        r.day_of_rank[p * depth + k] = rankers.index(p, k);
                        values[p * depth + k] = value_of(rankers.key(p, k));
                      }
                    }
                  });
  rankers_ = TopRankers();
  r.own_values(std::move(values));
  r.fraction = rank_fractions(mdays_);
  return r;
}

}  // namespace dv98
