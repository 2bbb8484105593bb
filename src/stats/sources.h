// The two sources of the analysed values, and the one place that picks between them.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "input/input_file.h"
#include "input/tables.h"
#include "stats/day_rows.h"
#include "stats/methods.h"

namespace dv98 {

// The analysed value of every cell, receptor after receptor (entry p * mdays + d), as the
// loading gives them beside the tables of column `column`.
class CellValues final : public AnalysedValues {
 public:
  CellValues(const Tables& tables, std::vector<double> cell_values, int column);

  std::vector<DailyMax> daily_maxima(unsigned threads) override;
  Ranking rank(std::int32_t depth, unsigned threads) override;
  DayCodes days_at(const Ranking& ranking, std::int32_t top, double threshold,
                   unsigned threads) override;

  std::span<const double> values() const { return cell_values_; }

 private:
  std::vector<double> cell_values_;
  int column_;
};

// What DayRowStats gathered while the file was read, over tables that keep the dates by day
// position (every receptor has the date of receptor 1 at each one).
class DayRowValues final : public AnalysedValues {
 public:
  DayRowValues(const Tables& tables, DayRowStats& rows);

  // The rows the source takes its results from.
  const DayRowStats& rows() const { return rows_; }

  std::vector<DailyMax> daily_maxima(unsigned threads) override;
  // The ranks statistics_depth gathered, whatever `depth` asks.
  Ranking rank(std::int32_t depth, unsigned threads) override;
  DayCodes days_at(const Ranking& ranking, std::int32_t top, double threshold,
                   unsigned threads) override;

 private:
  DayRowStats& rows_;
};

// The source of the loaded input's analysed values (column `column`): the day rows `rows`
// took while the file was read, where the reading handed them over, else the values by cell.
std::unique_ptr<AnalysedValues> analysed_values(InputFile& in, DayRowStats& rows, int column);

}  // namespace dv98
