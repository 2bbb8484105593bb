// Receptor-by-day tables: the records grouped by receptor (positions in ascending receptor
// number) and, within a receptor, by day position (file order).
#pragma once

#include <cstdint>
#include <vector>

#include "input/input_file.h"

namespace dv98 {

struct Tables {
  std::int32_t maxrecpt = 0;  // receptors met with a number in 1..nrecpt
  std::int32_t mdays = 0;     // records in the tables / maxrecpt, truncated
  std::int64_t in_range = 0;  // records that entered the tables
  std::int64_t outside = 0;   // records left out (receptor number outside 1..nrecpt)
  bool unequal = false;       // receptors have different record counts
  std::vector<std::int32_t> recpt;  // receptor number of each position
  std::vector<std::uint32_t> start;  // first entry of each position in `order`; size maxrecpt+1
  std::vector<std::uint32_t> order;  // record indexes grouped by position, file order kept

  std::int32_t count(std::int32_t p) const {
    return static_cast<std::int32_t>(start[static_cast<std::size_t>(p) + 1] -
                                     start[static_cast<std::size_t>(p)]);
  }
  // Record held by cell (p, d), 0-based, or -1 when the receptor has no d-th record.
  std::int64_t cell(std::int32_t p, std::int32_t d) const {
    if (d >= count(p)) return -1;
    return order[start[static_cast<std::size_t>(p)] + static_cast<std::size_t>(d)];
  }
};

// Groups the records of receptors 1..nrecpt in one stable pass.
Tables build_tables(const Records& records, std::int32_t nrecpt);

// What a cell holds: an unfilled cell has zero values, day 0 and year 0, and the receptor's
// own number and the coordinates of its first record.
struct CellView {
  const Records* records;
  const Tables* tables;

  std::int32_t recpt(std::int32_t p) const { return tables->recpt[static_cast<std::size_t>(p)]; }
  std::int64_t rec(std::int32_t p, std::int32_t d) const { return tables->cell(p, d); }
  std::int64_t first_rec(std::int32_t p) const { return tables->cell(p, 0); }
  double x(std::int32_t p, std::int32_t d) const {
    const std::int64_t i = d < tables->count(p) ? rec(p, d) : first_rec(p);
    return records->x[static_cast<std::size_t>(i)];
  }
  double y(std::int32_t p, std::int32_t d) const {
    const std::int64_t i = d < tables->count(p) ? rec(p, d) : first_rec(p);
    return records->y[static_cast<std::size_t>(i)];
  }
  std::int32_t day(std::int32_t p, std::int32_t d) const {
    const std::int64_t i = rec(p, d);
    return i < 0 ? 0 : records->day[static_cast<std::size_t>(i)];
  }
  std::int32_t year(std::int32_t p, std::int32_t d) const {
    const std::int64_t i = rec(p, d);
    return i < 0 ? 0 : records->year[static_cast<std::size_t>(i)];
  }
  double value(std::int32_t p, std::int32_t d, int column) const {
    const std::int64_t i = rec(p, d);
    return i < 0 ? 0.0
                 : records->value[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(i)];
  }
};

// The analysed value of every cell, receptor after receptor: entry p * mdays + d.
std::vector<double> selected_values(const CellView& cells, int column);

}  // namespace dv98
