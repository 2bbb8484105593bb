// The results year by year. A year's results come from a cut of the run's tables holding
// only that year's records, ranked and counted by the same steps as the whole run's, so that
// they equal those of a run on the input cut to that year.
#include "stats/by_year.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <stdexcept>

#include "base/parallel.h"
#include "stats/day_rows.h"
#include "stats/sources.h"

namespace dv98 {
namespace {

// The analysed value of every record of the tables, by receptor position and record, where the
// tables or the values by cell hold them all.
class RecordValues {
 public:
  RecordValues(const Tables& t, const AnalysedValues& values, int ispec) : ispec_(ispec) {
    if (t.has_column(ispec)) {
      held_ = true;
      return;
    }
    const auto* cells = dynamic_cast<const CellValues*>(&values);
    held_ = cells != nullptr;
    for (std::int32_t p = 0; held_ && p < t.maxrecpt; ++p) held_ = t.count(p) <= t.mdays;
    if (held_) {
      by_cell_ = cells->values();
      mdays_ = static_cast<std::size_t>(t.mdays);
    }
  }

  bool held() const { return held_; }
  double value(const ReceptorCells& cells, std::int32_t p, std::int32_t d) const {
    if (by_cell_.data() == nullptr) return cells.value(d, ispec_);
    return by_cell_[static_cast<std::size_t>(p) * mdays_ + static_cast<std::size_t>(d)];
  }

 private:
  int ispec_;
  bool held_ = false;
  std::span<const double> by_cell_;
  std::size_t mdays_ = 0;
};

// A run's numbers from tables holding its records and the source of their analysed values, in
// the run's order of steps.
RunResults results_of(const Tables& t, AnalysedValues& values, double threshold, unsigned threads) {
  const PercentileRank rank = percentile_rank(t.mdays);
  const Method1 m1 = compute_method1(values, rank, threshold, threads);
  const Ranking ranking = values.rank(statistics_depth(rank), threads);
  const Method2b m2b = compute_method2b(t, ranking);
  const Method2a m2a = compute_method2a(values, ranking, rank, threshold, threads);
  return run_results(t, rank, m1, m2a, m2b);
}

// The coordinates of cell d of `from` as record `slot` of position q of the cut.
void copy_place(Tables& cut, std::int32_t q, std::size_t slot, const ReceptorCells& from,
                std::int32_t d) {
  cut.set_coordinates(q, slot, cut.encode(from.x(d), 3), cut.encode(from.y(d), 3));
}

// fn(k, threads) for the years k in [0, n), each apart from the others: as many years at once
// as there are threads, and each year's statistics on the threads left to it, so that many
// small years start no threads of their own and a few large ones share them all.
template <class Fn>
std::vector<YearResults> each_year(std::size_t n, unsigned threads, Fn&& fn) {
  std::vector<YearResults> out(n);
  const auto at_once = static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1U), n));
  const unsigned per_year = std::max(1U, threads / std::max(at_once, 1U));
  parallel_for(at_once, n, [&](std::size_t k) { out[k] = fn(k, per_year); });
  return out;
}

// The years of the tables' day rows, where the rows were gathered year by year: every receptor
// has the date of receptor position 0 at each day position, so a year's cut is its day
// positions, with every receptor, and its statistics are those of its rows.
std::vector<YearResults> by_day_rows(const Tables& tables, const DayRowStats& rows,
                                     double threshold, unsigned threads,
                                     const CutTablesFn& on_cut) {
  const ReceptorCells first = tables.receptor(0);
  const std::vector<std::int32_t> numbers(tables.receptor_numbers().begin(),
                                          tables.receptor_numbers().end());
  const std::vector<std::int32_t> years = rows.years();
  return each_year(years.size(), threads, [&](std::size_t k, unsigned year_threads) {
    const std::int32_t year = years[k];
    const std::span<const std::uint32_t> year_days = rows.year_days(year);
    const std::vector<std::int32_t> days(year_days.begin(), year_days.end());
    Tables cut;
    cut.assign_receptors(numbers, std::vector<std::uint32_t>(
                                      numbers.size(), static_cast<std::uint32_t>(days.size())));
    cut.allocate_slots(0U, true);
    for (std::size_t e = 0; e < days.size(); ++e) {
      const Date date = first.date(days[e]);
      cut.store_day_date(e, cut.encode_date(date.year, date.day));
    }
    for (std::int32_t p = 0; p < tables.maxrecpt; ++p) {
      // A receptor that keeps its place has it from its first record of the cut on; only
      // one that moves needs each record's.
      const ReceptorCells cells = tables.receptor(p);
      const std::size_t places =
          cells.moves() ? days.size() : std::min<std::size_t>(days.size(), 1);
      for (std::size_t e = 0; e < places; ++e) {
        copy_place(cut, p, cut.first_slot(p) + e, cells, days[e]);
      }
    }
    DayRowStats year_rows = rows.year_rows(year);
    DayRowValues values(cut, year_rows);
    YearResults out{year, results_of(cut, values, threshold, year_threads)};
    on_cut(year, cut);
    return out;
  });
}

// The tables' records grouped by year, the years ascending, each year's slots in slot order
// (receptor after receptor, each receptor's in file order): a counting sort on the year.
struct YearSlots {
  std::vector<std::int32_t> years;
  std::vector<std::size_t> start;  // year k's slots are slots[start[k]..start[k + 1])
  std::vector<std::uint32_t> slots;
};

YearSlots slots_by_year(const Tables& t) {
  std::map<std::int32_t, std::size_t> count;  // then, the year's index
  for (std::int32_t p = 0; p < t.maxrecpt; ++p) {
    const ReceptorCells cells = t.receptor(p);
    auto last = count.end();  // neighbouring records mostly share their year
    for (std::int32_t d = 0; d < cells.records(); ++d) {
      const std::int32_t year = cells.date(d).year;
      if (last == count.end() || last->first != year) last = count.try_emplace(year, 0).first;
      ++last->second;
    }
  }
  YearSlots out;
  out.start.push_back(0);
  for (auto& [year, n] : count) {
    out.years.push_back(year);
    out.start.push_back(out.start.back() + n);
    n = out.years.size() - 1;
  }
  out.slots.resize(out.start.back());
  std::vector<std::size_t> next(out.start.begin(), out.start.end() - 1);
  for (std::int32_t p = 0; p < t.maxrecpt; ++p) {
    const ReceptorCells cells = t.receptor(p);
    const std::size_t first = t.first_slot(p);
    auto last = count.end();
    for (std::int32_t d = 0; d < cells.records(); ++d) {
      const std::int32_t year = cells.date(d).year;
      if (last == count.end() || last->first != year) last = count.find(year);
      out.slots[next[last->second]++] =
          static_cast<std::uint32_t>(first + static_cast<std::size_t>(d));
    }
  }
  return out;
}

// The results of a run on the records in `slots` (ascending) of the tables: the cut's tables
// keep the analysed column, the dates and the places of those records, receptor after
// receptor in ascending order as the slots come, and its values by cell.
RunResults cut_results(const Tables& tables, const RecordValues& record_values,
                       std::span<const std::uint32_t> slots, int ispec, double threshold,
                       unsigned threads, const std::function<void(const Tables&)>& on_cut) {
  // The cut's receptors, and the receptor position of each record.
  std::vector<std::int32_t> numbers;
  std::vector<std::uint32_t> counts;
  std::vector<std::int32_t> position_of(slots.size());
  std::int32_t p = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    while (tables.first_slot(p + 1) <= slots[i]) ++p;
    position_of[i] = p;
    if (numbers.empty() || numbers.back() != tables.recpt(p)) {
      numbers.push_back(tables.recpt(p));
      counts.push_back(0);
    }
    ++counts.back();
  }
  Tables cut;
  cut.assign_receptors(numbers, counts);
  cut.allocate_slots(1U << static_cast<unsigned>(ispec - 1));
  const auto mdays = static_cast<std::size_t>(cut.mdays);
  std::vector<double> cell_values(static_cast<std::size_t>(cut.maxrecpt) * mdays,
                                  0.0);  // unfilled: 0.0
  std::int32_t q = -1;                   // the cut's position of the record's receptor
  std::size_t e = 0;  // the record's place among that receptor's records in the cut
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::int32_t from = position_of[i];
    if (i == 0 || from != position_of[i - 1]) {
      ++q;
      e = 0;
    }
    const ReceptorCells cells = tables.receptor(from);
    const auto d = static_cast<std::int32_t>(slots[i] - tables.first_slot(from));
    const double v = record_values.value(cells, from, d);
    ValueCode codes[kSlotFields] = {};
    codes[ispec - 1] = cut.encode(v, 6);
    codes[kFieldX] = cut.encode(cells.x(d), 3);
    codes[kFieldY] = cut.encode(cells.y(d), 3);
    const Date date = cells.date(d);
    const std::size_t s = cut.first_slot(q) + e;
    cut.store_record(s, cut.encode_date(date.year, date.day), codes);
    cut.set_coordinates(q, s, codes[kFieldX], codes[kFieldY]);
    if (e < mdays) cell_values[static_cast<std::size_t>(q) * mdays + e] = v;
    ++e;
  }
  CellValues values(cut, std::move(cell_values), ispec);
  const RunResults results = results_of(cut, values, threshold, threads);
  on_cut(cut);
  return results;
}

}  // namespace

std::vector<YearResults> results_by_year(const Tables& tables, const AnalysedValues& values,
                                         int ispec, double threshold, unsigned threads,
                                         const CutTablesFn& on_cut) {
  // The years run at once: they see their cuts one at a time.
  std::mutex seeing;
  const CutTablesFn cut_seen = [&](std::int32_t year, const Tables& cut) {
    if (!on_cut) return;
    const std::lock_guard<std::mutex> lock(seeing);
    on_cut(year, cut);
  };
  const RecordValues record_values(tables, values, ispec);
  if (!record_values.held()) {
    const auto* rows = dynamic_cast<const DayRowValues*>(&values);
    if (rows != nullptr && rows->rows().by_year()) {
      return by_day_rows(tables, rows->rows(), threshold, threads, cut_seen);
    }
    throw std::logic_error(
        "the year results need every record's analysed value: the tables must keep the "
        "analysed column, or the day rows be gathered year by year");
  }
  const YearSlots by_year = slots_by_year(tables);
  return each_year(by_year.years.size(), threads, [&](std::size_t k, unsigned year_threads) {
    const std::span<const std::uint32_t> slots(by_year.slots.data() + by_year.start[k],
                                               by_year.start[k + 1] - by_year.start[k]);
    const std::int32_t year = by_year.years[k];
    return YearResults{year,
                       cut_results(tables, record_values, slots, ispec, threshold, year_threads,
                                   [&](const Tables& cut) { cut_seen(year, cut); })};
  });
}

}  // namespace dv98
