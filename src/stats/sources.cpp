// The two sources of the analysed values: the values by cell, and the day rows gathered while
// the file was read. For the same input both give the same daily maxima, rankings and day
// counts, on any number of threads.
#include "stats/sources.h"

#include <algorithm>

#include "base/parallel.h"
#include "stats/sort.h"

namespace dv98 {

CellValues::CellValues(const Tables& tables, std::vector<double> cell_values, int column)
    : AnalysedValues(tables), cell_values_(std::move(cell_values)), column_(column) {}

std::vector<DailyMax> CellValues::daily_maxima(unsigned threads) {
  const std::int32_t maxrecpt = tables().maxrecpt;
  const auto md = static_cast<std::size_t>(tables().mdays);
  // The first-ranked receptor of each day, found receptor after receptor so that the values
  // are read in storage order; on several threads, each takes a block of the days.
  std::vector<DailyMax> daily(md);
  parallel_blocks(threads, md, 8, [&](std::size_t, std::size_t first, std::size_t last) {
    std::vector<FirstRanked<double>> state(last - first);
    for (std::int32_t p = 0; p < maxrecpt; ++p) {
      const double* row = cell_values_.data() + static_cast<std::size_t>(p) * md;
      for (std::size_t d = first; d < last; ++d) {
        state[d - first].add(static_cast<std::size_t>(p), row[d]);
      }
    }
    for (std::size_t d = first; d < last; ++d) {
      const auto p = static_cast<std::int32_t>(state[d - first].first());
      daily[d] = {cell_values_[static_cast<std::size_t>(p) * md + d], p};
    }
  });
  return daily;
}

Ranking CellValues::rank(std::int32_t depth, unsigned threads) {
  return rank_receptors(cell_values_, tables(), column_, depth, threads);
}

DayCodes CellValues::days_at(const Ranking& ranking, std::int32_t top, double threshold,
                             unsigned threads) {
  // Ranks top..mdays-1 are every day but those of ranks 0..top-1, and the count does not
  // depend on the order the days are met in: the days are read in storage order, skipping
  // the top ranks, which is all the ranking needs to hold. Blocks of receptors run apart
  // and their codes join up in receptor order.
  const auto md = static_cast<std::size_t>(ranking.mdays);
  const auto receptors = static_cast<std::size_t>(ranking.maxrecpt);
  std::vector<DayCodes> parts(block_count(threads, receptors, 1));
  parallel_blocks(threads, receptors, 1, [&](std::size_t b, std::size_t first, std::size_t last) {
    DayCodes& out = parts[b];
    std::vector<std::int32_t> skipped_for(md, -1);  // receptor position whose top rank it is
    for (auto p = static_cast<std::int32_t>(first); p < static_cast<std::int32_t>(last); ++p) {
      for (std::int32_t k = 0; k < top; ++k) skipped_for[ranking.day_at(p, k)] = p;
      const ReceptorCells cells = tables().receptor(p);
      const double* row = cell_values_.data() + static_cast<std::size_t>(p) * md;
      for (std::size_t di = 0; di < md; ++di) {
        const double v = row[di];
        const bool thr = v >= threshold;
        const bool one = v >= 1.0;
        if ((!thr && !one) || skipped_for[di] == p) continue;
        const Date date = cells.date(static_cast<std::int32_t>(di));
        const std::int64_t code = static_cast<std::int64_t>(date.year) * 1000 + date.day;
        if (thr) out.at_threshold.push_back(code);
        if (one) out.at_one.push_back(code);
      }
    }
    // Only the distinct days count: a block's own repeats need not be joined, which keeps the
    // joined codes within the days and the memory of several threads that of one.
    if (parts.size() > 1) {
      for (std::vector<std::int64_t>* codes : {&out.at_threshold, &out.at_one}) {
        std::sort(codes->begin(), codes->end());
        codes->erase(std::unique(codes->begin(), codes->end()), codes->end());
        codes->shrink_to_fit();
      }
    }
  });
  if (parts.size() == 1) return std::move(parts[0]);
  DayCodes out;
  std::size_t thr = 0;
  std::size_t one = 0;
  for (const DayCodes& part : parts) {
    thr += part.at_threshold.size();
    one += part.at_one.size();
  }
  out.at_threshold.reserve(thr);
  out.at_one.reserve(one);
  for (const DayCodes& part : parts) {
    out.at_threshold.insert(out.at_threshold.end(), part.at_threshold.begin(),
                            part.at_threshold.end());
    out.at_one.insert(out.at_one.end(), part.at_one.begin(), part.at_one.end());
  }
  return out;
}

DayRowValues::DayRowValues(const Tables& tables, DayRowStats& rows)
    : AnalysedValues(tables), rows_(rows) {}

std::vector<DailyMax> DayRowValues::daily_maxima(unsigned /*threads*/) {
  return rows_.take_daily();
}

Ranking DayRowValues::rank(std::int32_t /*depth*/, unsigned threads) {
  return rows_.take_ranking(threads);
}

DayCodes DayRowValues::days_at(const Ranking& ranking, std::int32_t top, double threshold,
                               unsigned /*threads*/) {
  std::vector<std::int32_t> at_threshold = rows_.take_at_threshold();
  std::vector<std::int32_t> at_one = rows_.take_at_one();
  // The top ranks' cells leave the counts of their day positions.
  for (std::int32_t p = 0; p < ranking.maxrecpt; ++p) {
    for (std::int32_t k = 0; k < top; ++k) {
      const double v = ranking.value(p, k);
      const std::uint32_t d = ranking.day_at(p, k);
      if (v >= threshold) --at_threshold[d];
      if (v >= 1.0) --at_one[d];
    }
  }
  // Every receptor shares receptor 1's date at each day position.
  DayCodes out;
  const ReceptorCells first = tables().receptor(0);
  for (std::size_t di = 0; di < at_threshold.size(); ++di) {
    const Date date = first.date(static_cast<std::int32_t>(di));
    const std::int64_t code = static_cast<std::int64_t>(date.year) * 1000 + date.day;
    if (at_threshold[di] > 0) out.at_threshold.push_back(code);
    if (at_one[di] > 0) out.at_one.push_back(code);
  }
  return out;
}

std::unique_ptr<AnalysedValues> analysed_values(InputFile& in, DayRowStats& rows, int column) {
  if (in.rows_given) return std::make_unique<DayRowValues>(in.tables, rows);
  return std::make_unique<CellValues>(in.tables, std::move(in.analysed_values), column);
}

}  // namespace dv98
