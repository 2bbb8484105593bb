#include "input/tables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

#include "base/big_array.h"

namespace dv98 {

void Tables::allocate_slots(unsigned columns, bool dates_by_day) {
  slots = static_cast<std::size_t>(in_range);
  stride = 1;
  for (int k = 0; k < kValueColumns; ++k) {
    const bool kept = (columns >> static_cast<unsigned>(k) & 1U) != 0;
    column_at[static_cast<std::size_t>(k)] = kept ? static_cast<std::int32_t>(stride++) : -1;
  }
  day_dates.clear();
  if (dates_by_day && columns == 0 && slots > 0) {
    stride = 0;
    day_dates.assign(static_cast<std::size_t>(mdays), 0);
  }
  resize_large(fields, slots * stride);
  const auto positions = static_cast<std::size_t>(maxrecpt);
  x_first.assign(positions, 0);
  y_first.assign(positions, 0);
  coord_row.assign(positions, -1);
}

void Tables::start_coord_row(std::int32_t p, std::size_t d, std::int32_t x, std::int32_t y) {
  const auto pp = static_cast<std::size_t>(p);
  const std::size_t row = coord_rows.size();
  // Every record before this one had the first record's coordinates.
  coord_rows.resize(row + 2 * static_cast<std::size_t>(count(p)));
  for (std::size_t k = 0; k < d; ++k) {
    coord_rows[row + 2 * k] = x_first[pp];
    coord_rows[row + 2 * k + 1] = y_first[pp];
  }
  coord_rows[row + 2 * d] = x;
  coord_rows[row + 2 * d + 1] = y;
  coord_row[pp] = static_cast<std::int64_t>(row);
}

std::int32_t Tables::encode(double v, int scale) {
  ValueCode code = 0;
  if (plain_code_of(v, scale, code)) return code;
  const std::size_t index = other_values.size();
  if (static_cast<std::int64_t>(index) >= kOtherCodes) {
    throw std::bad_alloc();  // more other-form values than the field codes can name
  }
  other_values.push_back(v);
  return other_code(index);
}

void assign_positions(Tables& t, std::vector<std::uint32_t>& per_number,
                      std::vector<std::int32_t>& position) {
  position.assign(per_number.size(), -1);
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
    position[r] = static_cast<std::int32_t>(t.recpt.size());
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
  std::vector<std::int32_t> position;
  assign_positions(t, per_number, position);
  t.allocate_slots();
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t r = records.recpt[i];
    if (r < 1 || static_cast<std::size_t>(r) > range) continue;
    const auto rr = static_cast<std::size_t>(r);
    const std::size_t s = per_number[rr]++;
    std::int32_t* row = t.row(s);
    row[0] = t.encode_date(records.year[i], records.day[i]);
    const std::int32_t x = t.encode(records.x[i], 3);
    t.set_coordinates(position[rr], s, x, t.encode(records.y[i], 3));
    for (std::size_t k = 0; k < kValueColumns; ++k) {
      row[t.column_at[k]] = t.encode(records.value[k][i], 6);
    }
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
