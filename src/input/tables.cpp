#include "input/tables.h"

#include <algorithm>

namespace dv98 {

Tables build_tables(const Records& records, std::int32_t nrecpt) {
  Tables t;
  const std::size_t n = records.size();
  const auto range = static_cast<std::size_t>(nrecpt > 0 ? nrecpt : 0);
  // Count the records of every receptor number in range (the only storage that follows the
  // header count).
  std::vector<std::uint32_t> per_number(range + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t r = records.recpt[i];
    if (r >= 1 && static_cast<std::size_t>(r) <= range) {
      ++per_number[static_cast<std::size_t>(r)];
    } else {
      ++t.outside;
    }
  }
  // Positions in ascending receptor number; per_number becomes the next free slot of each.
  std::uint32_t next = 0;
  std::uint32_t first_count = 0;
  for (std::size_t r = 1; r <= range; ++r) {
    const std::uint32_t c = per_number[r];
    if (c == 0) continue;
    if (t.recpt.empty()) first_count = c;
    if (c != first_count) t.unequal = true;
    t.recpt.push_back(static_cast<std::int32_t>(r));
    t.start.push_back(next);
    per_number[r] = next;
    next += c;
  }
  t.start.push_back(next);
  t.maxrecpt = static_cast<std::int32_t>(t.recpt.size());
  t.in_range = next;
  t.order.resize(next);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t r = records.recpt[i];
    if (r >= 1 && static_cast<std::size_t>(r) <= range) {
      t.order[per_number[static_cast<std::size_t>(r)]++] = static_cast<std::uint32_t>(i);
    }
  }
  if (t.maxrecpt > 0) t.mdays = static_cast<std::int32_t>(t.in_range / t.maxrecpt);
  return t;
}

std::vector<double> selected_values(const CellView& cells, int column) {
  const Tables& t = *cells.tables;
  const auto mdays = static_cast<std::size_t>(t.mdays);
  std::vector<double> sel(static_cast<std::size_t>(t.maxrecpt) * mdays, 0.0);
  const std::vector<double>& col = cells.records->value[static_cast<std::size_t>(column - 1)];
  for (std::int32_t p = 0; p < t.maxrecpt; ++p) {
    const auto filled = static_cast<std::size_t>(std::min(t.count(p), t.mdays));
    const std::uint32_t* idx = t.order.data() + t.start[static_cast<std::size_t>(p)];
    double* out = sel.data() + static_cast<std::size_t>(p) * mdays;
    for (std::size_t d = 0; d < filled; ++d) out[d] = col[idx[d]];
  }
  return sel;
}

}  // namespace dv98
