#include "stats/by_year.h"

#include <algorithm>
#include <map>
#include <span>
#include <stdexcept>

#include "stats/sources.h"

namespace dv98 {
namespace {

// The analysed value of every record of the tables, by receptor position and record.
class RecordValues {
 public:
  RecordValues(const Tables& t, const AnalysedValues& values, int ispec) : ispec_(ispec) {
    if (t.has_column(ispec)) return;
    const auto* cells = dynamic_cast<const CellValues*>(&values);
    bool in_cells = cells != nullptr;
    for (std::int32_t p = 0; in_cells && p < t.maxrecpt; ++p) in_cells = t.count(p) <= t.mdays;
    if (!in_cells) {
      throw std::logic_error(
          "the year results need every record's analysed value: the tables must keep the "
          "analysed column");
    }
    by_cell_ = cells->values();
    mdays_ = static_cast<std::size_t>(t.mdays);
  }

  double value(const ReceptorCells& cells, std::int32_t p, std::int32_t d) const {
    if (by_cell_.data() == nullptr) return cells.value(d, ispec_);
    return by_cell_[static_cast<std::size_t>(p) * mdays_ + static_cast<std::size_t>(d)];
  }

 private:
  int ispec_;
  std::span<const double> by_cell_;
  std::size_t mdays_ = 0;
};

// A run's numbers from tables holding its records and their analysed values by cell, in the
// run's order of steps.
RunResults results_of(const Tables& t, std::vector<double> sel, int ispec, double threshold) {
  CellValues values(t, std::move(sel), ispec);
  const PercentileRank rank = percentile_rank(t.mdays);
  const Method1 m1 = compute_method1(values, rank, threshold);
  const Ranking ranking = values.rank(statistics_depth(rank));
  const Method2b m2b = compute_method2b(t, ranking);
  const Method2a m2a = compute_method2a(values, ranking, rank, threshold);
  return run_results(t, rank, m1, m2a, m2b);
}

}  // namespace

std::vector<YearResults> results_by_year(const Tables& tables, const AnalysedValues& values,
                                         int ispec, double threshold) {
  const RecordValues record_values(tables, values, ispec);
  // The records of each year, in slot order (receptor after receptor, each in file order): a
  // counting sort on the year, the years ascending.
  std::map<std::int32_t, std::size_t> first_of;  // year -> its records' count, then first index
  for (std::int32_t p = 0; p < tables.maxrecpt; ++p) {
    const ReceptorCells cells = tables.receptor(p);
    auto last = first_of.end();
    for (std::int32_t d = 0; d < cells.records(); ++d) {
      const std::int32_t year = cells.date(d).year;
      if (last == first_of.end() || last->first != year) last = first_of.try_emplace(year, 0).first;
      ++last->second;
    }
  }
  std::vector<std::size_t> ends;
  std::size_t next = 0;
  for (auto& [year, n] : first_of) {
    const std::size_t count = n;
    n = next;
    next += count;
    ends.push_back(next);
  }
  std::vector<std::uint32_t> slots(next);
  {
    std::map<std::int32_t, std::size_t> at = first_of;
    // Neighbouring records mostly share their year.
    auto last = at.end();
    for (std::int32_t p = 0; p < tables.maxrecpt; ++p) {
      const ReceptorCells cells = tables.receptor(p);
      const std::size_t first = tables.first_slot(p);
      for (std::int32_t d = 0; d < cells.records(); ++d) {
        const std::int32_t year = cells.date(d).year;
        if (last == at.end() || last->first != year) last = at.find(year);
        slots[last->second++] = static_cast<std::uint32_t>(first + static_cast<std::size_t>(d));
      }
    }
  }

  std::vector<YearResults> out;
  out.reserve(first_of.size());
  std::size_t y = 0;
  std::vector<std::int32_t> numbers;
  std::vector<std::uint32_t> counts;
  std::vector<std::int32_t> position_of;  // by index into the year's slots: receptor position
  for (const auto& [year, begin] : first_of) {
    const std::span<const std::uint32_t> of_year(slots.data() + begin, ends[y++] - begin);
    // The cut's receptors: the positions met, in ascending order as the slots are.
    numbers.clear();
    counts.clear();
    position_of.assign(of_year.size(), 0);
    std::int32_t p = 0;
    for (std::size_t i = 0; i < of_year.size(); ++i) {
      while (tables.first_slot(p + 1) <= of_year[i]) ++p;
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
    std::vector<double> sel(static_cast<std::size_t>(cut.maxrecpt) * mdays, 0.0);
    std::int32_t q = -1;  // the cut's position of the record's receptor
    std::size_t e = 0;    // the record's place among that receptor's records of the year
    for (std::size_t i = 0; i < of_year.size(); ++i) {
      const std::int32_t pp = position_of[i];
      if (i == 0 || pp != position_of[i - 1]) {
        ++q;
        e = 0;
      }
      const ReceptorCells cells = tables.receptor(pp);
      const auto d = static_cast<std::int32_t>(of_year[i] - tables.first_slot(pp));
      const double v = record_values.value(cells, pp, d);
      ValueCode codes[kSlotFields] = {};
      codes[ispec - 1] = cut.encode(v, 6);
      codes[kFieldX] = cut.encode(cells.x(d), 3);
      codes[kFieldY] = cut.encode(cells.y(d), 3);
      const Date date = cells.date(d);
      const std::size_t s = cut.first_slot(q) + e;
      cut.store_record(s, cut.encode_date(date.year, date.day), codes);
      cut.set_coordinates(q, s, codes[kFieldX], codes[kFieldY]);
      if (e < mdays) sel[static_cast<std::size_t>(q) * mdays + e] = v;
      ++e;
    }
    out.push_back({year, results_of(cut, std::move(sel), ispec, threshold)});
  }
  return out;
}

}  // namespace dv98
