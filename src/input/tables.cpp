#include "input/tables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

#include "input/big_array.h"

namespace dv98 {

void Tables::allocate_slots() {
  const auto n = static_cast<std::size_t>(in_range);
  resize_large(slots, n);
}

void Tables::store(double v, std::int32_t& units, int scale) {
  const double unit = scale == 6 ? 1e6 : 1e3;
  const double scaled = std::nearbyint(v * unit);
  if (std::fabs(scaled) <= kPlainLimit && !(v == 0.0 && std::signbit(v))) {
    const auto m = static_cast<std::int32_t>(scaled);
    if (std::bit_cast<std::uint64_t>(m / unit) == std::bit_cast<std::uint64_t>(v)) {
      units = m;
      return;
    }
  }
  const std::size_t index = other_values.size();
  if (index > static_cast<std::size_t>(kOtherBase - static_cast<std::int64_t>(INT32_MIN))) {
    throw std::bad_alloc();  // more other-form values than the field codes can name
  }
  other_values.push_back(v);
  units = static_cast<std::int32_t>(kOtherBase - static_cast<std::int64_t>(index));
}

void assign_positions(Tables& t, std::vector<std::uint32_t>& per_number) {
  t.recpt.clear();
  t.start.clear();
  t.unequal = false;
  std::uint32_t next = 0;
  std::uint32_t first_count = 0;
  for (std::size_t r = 1; r < per_number.size(); ++r) {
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
  t.mdays = t.maxrecpt > 0 ? static_cast<std::int32_t>(t.in_range / t.maxrecpt) : 0;
}

Tables build_tables(const Records& records, std::int32_t nrecpt) {
  Tables t;
  const std::size_t n = records.size();
  const auto range = static_cast<std::size_t>(nrecpt > 0 ? nrecpt : 0);
  std::vector<std::uint32_t> per_number(range + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t r = records.recpt[i];
    if (r >= 1 && static_cast<std::size_t>(r) <= range) {
      ++per_number[static_cast<std::size_t>(r)];
    } else {
      ++t.outside;
    }
  }
  assign_positions(t, per_number);
  t.allocate_slots();
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t r = records.recpt[i];
    if (r < 1 || static_cast<std::size_t>(r) > range) continue;
    const std::size_t s = per_number[static_cast<std::size_t>(r)]++;
    Slot& slot = t.slots[s];
    slot.year = records.year[i];
    slot.day = records.day[i];
    t.store(records.x[i], slot.x_milli, 3);
    t.store(records.y[i], slot.y_milli, 3);
    for (std::size_t k = 0; k < slot.micro.size(); ++k)
      t.store(records.value[k][i], slot.micro[k], 6);
  }
  return t;
}

std::vector<double> selected_values(const CellView& cells, int column) {
  const Tables& t = *cells.tables;
  const auto mdays = static_cast<std::size_t>(t.mdays);
  std::vector<double> sel;
  resize_large(sel, static_cast<std::size_t>(t.maxrecpt) * mdays);
  for (std::int32_t p = 0; p < t.maxrecpt; ++p) {
    const auto filled = static_cast<std::size_t>(std::min(t.count(p), t.mdays));
    const std::size_t first = t.start[static_cast<std::size_t>(p)];
    double* out = sel.data() + static_cast<std::size_t>(p) * mdays;
    for (std::size_t d = 0; d < filled; ++d) out[d] = t.value(first + d, column);
    std::fill(out + filled, out + mdays, 0.0);
  }
  return sel;
}

}  // namespace dv98
