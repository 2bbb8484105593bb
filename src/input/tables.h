// Receptor-by-day tables: the records of receptors 1..nrecpt grouped by receptor (positions in
// ascending receptor number) and, within a receptor, by day position (file order). The
// records are stored once, in this order, which is the order every later step reads them.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "base/big_array.h"
#include "base/value_code.h"

namespace dv98 {

inline constexpr int kValueColumns = 7;  // total, SO4, NO3, OC, EC, PMC, PMF

// Records in file order: the input as the reader sees it (used where the file order itself
// matters, and by tests that build tables from hand-made records).
struct Records {
  std::vector<std::int32_t> year;
  std::vector<std::int32_t> day;
  std::vector<std::int32_t> recpt;
  std::vector<double> x;
  std::vector<double> y;
  std::array<std::vector<double>, kValueColumns> value;
  std::size_t size() const { return year.size(); }
};

// Field numbers of a record: the seven values, then x and y.
inline constexpr int kFieldX = kValueColumns;
inline constexpr int kFieldY = kValueColumns + 1;
inline constexpr int kSlotFields = kValueColumns + 2;

struct Tables {
  std::int32_t maxrecpt = 0;         // receptors met with a number in 1..nrecpt
  std::int32_t mdays = 0;            // records in the tables / maxrecpt, truncated
  std::int64_t in_range = 0;         // records that entered the tables
  std::int64_t outside = 0;          // records left out (receptor number outside 1..nrecpt)
  bool unequal = false;              // receptors have different record counts
  std::vector<std::int32_t> recpt;   // receptor number of each position
  std::vector<std::uint32_t> start;  // first slot of each position; size maxrecpt + 1

  // The records, slot by slot: slot start[p] + d holds the d-th record of position p, as a
  // row of `stride` codes: the date, then the value columns the run reads (a column left out
  // has no place in the row; column_at gives each one's place, or -1).
  BigVector<std::int32_t> fields;
  std::size_t stride = 1;
  std::array<std::int32_t, kValueColumns> column_at{-1, -1, -1, -1, -1, -1, -1};
  std::size_t slots = 0;
  // Coordinates, by position: those of its first record, and, for a position whose records
  // do not all share them, the codes of every record (x then y, by day position) from
  // coord_rows[coord_row[p]]; coord_row[p] is -1 otherwise. Receptors rarely move.
  std::vector<std::int32_t> x_first;
  std::vector<std::int32_t> y_first;
  std::vector<std::int64_t> coord_row;
  std::vector<std::int32_t> coord_rows;
  // Values not held as counts of units.
  std::vector<double> other_values;

  std::size_t size() const { return slots; }
  bool has_column(int column) const {
    return column_at[static_cast<std::size_t>(column - 1)] >= 0 || size() == 0;
  }
  const std::int32_t* row(std::size_t slot) const { return fields.data() + slot * stride; }
  std::int32_t* row(std::size_t slot) { return fields.data() + slot * stride; }
  std::int32_t code(std::size_t slot, int column) const {
    return row(slot)[column_at[static_cast<std::size_t>(column - 1)]];
  }
  double value(std::size_t slot, int column) const { return decode(code(slot, column), 1e6); }
  std::int32_t year(std::size_t slot) const { return date(date_code(slot)).year; }
  std::int32_t day(std::size_t slot) const { return date(date_code(slot)).day; }
  // The dates by day position, when the rows do not hold them: every receptor has mdays
  // records and shares the date of each day position. Kept so only where the rows hold no
  // value column, which leaves them empty.
  std::vector<std::int32_t> day_dates;
  std::int32_t date_code(std::size_t slot) const {
    return day_dates.empty() ? row(slot)[0] : day_dates[slot % static_cast<std::size_t>(mdays)];
  }
  // A date code: year * 2^19 + day for years 0..4095 and days 0..2^19 - 1 (every real run's),
  // otherwise -1 - the index of the pair in odd_dates.
  std::int32_t encode_date(std::int32_t year, std::int32_t day) {
    if (year >= 0 && year < (1 << 12) && day >= 0 && day < kDayLimit) return year * kDayLimit + day;
    odd_dates.push_back({year, day});
    return -static_cast<std::int32_t>(odd_dates.size());  // odd_dates is far shorter than 2^31
  }
  struct Date {
    std::int32_t year;
    std::int32_t day;
  };
  Date date(std::int32_t code) const {
    if (code >= 0) return {code / kDayLimit, code % kDayLimit};
    return odd_dates[static_cast<std::size_t>(-1 - static_cast<std::int64_t>(code))];
  }
  static constexpr std::int32_t kDayLimit = 1 << 19;
  std::vector<Date> odd_dates;
  // Coordinates of the record in `slot`, which belongs to position p.
  double x(std::int32_t p, std::size_t slot) const { return decode(coord_code(p, slot, 0), 1e3); }
  double y(std::int32_t p, std::size_t slot) const { return decode(coord_code(p, slot, 1), 1e3); }
  std::int32_t coord_code(std::int32_t p, std::size_t slot, int axis) const {
    const auto pp = static_cast<std::size_t>(p);
    const std::int64_t row = coord_row[pp];
    if (row < 0) return axis == 0 ? x_first[pp] : y_first[pp];
    return coord_rows[static_cast<std::size_t>(row) + 2 * (slot - start[pp]) +
                      static_cast<std::size_t>(axis)];
  }
  double decode(std::int32_t units, double scale) const {
    return is_plain(units) ? units / scale : other_values[other_index(units)];
  }
  // The code of a value: its count of 10^-scale units when the double is exactly that count
  // divided by 10^scale, otherwise the index of the double, stored beside the table.
  std::int32_t encode(double v, int scale);
  // Records the coordinate codes of the record in `slot` of position p. The records of a
  // position must come in slot order.
  void set_coordinates(std::int32_t p, std::size_t slot, std::int32_t x, std::int32_t y) {
    const auto pp = static_cast<std::size_t>(p);
    const std::size_t d = slot - start[pp];
    if (d == 0) {
      x_first[pp] = x;
      y_first[pp] = y;
    } else if (coord_row[pp] >= 0) {
      const auto at = static_cast<std::size_t>(coord_row[pp]) + 2 * d;
      coord_rows[at] = x;
      coord_rows[at + 1] = y;
    } else if (x != x_first[pp] || y != y_first[pp]) {
      start_coord_row(p, d, x, y);
    }
  }

  std::int32_t count(std::int32_t p) const {
    return static_cast<std::int32_t>(start[static_cast<std::size_t>(p) + 1] -
                                     start[static_cast<std::size_t>(p)]);
  }
  // Slot of cell (p, d), 0-based, or -1 when the receptor has no d-th record.
  std::int64_t cell(std::int32_t p, std::int32_t d) const {
    if (d >= count(p)) return -1;
    return static_cast<std::int64_t>(start[static_cast<std::size_t>(p)]) + d;
  }
  // Reserves the record storage for `in_range` slots, with the value columns whose bit
  // (1 << (column - 1)) is set in `columns`; with `dates_by_day` and no column, the dates are
  // kept by day position in day_dates.
  void allocate_slots(unsigned columns = kAllColumns, bool dates_by_day = false);
  static constexpr unsigned kAllColumns = (1U << kValueColumns) - 1;

 private:
  void start_coord_row(std::int32_t p, std::size_t d, std::int32_t x, std::int32_t y);
};

// Receptor positions from the record count of every receptor number (index 1..nrecpt):
// fills maxrecpt, mdays, recpt, start, in_range and unequal. `per_number` becomes the first
// slot of each receptor number, and `position` (same index) its position.
void assign_positions(Tables& t, std::vector<std::uint32_t>& per_number,
                      std::vector<std::int32_t>& position);

// Groups hand-made or file-order records into tables, in one stable pass.
Tables build_tables(const Records& records, std::int32_t nrecpt);

// What a cell holds: an unfilled cell has zero values, day 0 and year 0, and the receptor's
// own number and the coordinates of its first record.
struct CellView {
  const Tables* tables;

  std::int32_t recpt(std::int32_t p) const { return tables->recpt[static_cast<std::size_t>(p)]; }
  std::int64_t rec(std::int32_t p, std::int32_t d) const { return tables->cell(p, d); }
  std::size_t place(std::int32_t p, std::int32_t d) const {
    const std::int64_t i = rec(p, d);
    return i < 0 ? tables->start[static_cast<std::size_t>(p)] : static_cast<std::size_t>(i);
  }
  double x(std::int32_t p, std::int32_t d) const { return tables->x(p, place(p, d)); }
  double y(std::int32_t p, std::int32_t d) const { return tables->y(p, place(p, d)); }
  std::int32_t day(std::int32_t p, std::int32_t d) const {
    const std::int64_t i = rec(p, d);
    return i < 0 ? 0 : tables->day(static_cast<std::size_t>(i));
  }
  std::int32_t year(std::int32_t p, std::int32_t d) const {
    const std::int64_t i = rec(p, d);
    return i < 0 ? 0 : tables->year(static_cast<std::size_t>(i));
  }
  double value(std::int32_t p, std::int32_t d, int column) const {
    const std::int64_t i = rec(p, d);
    return i < 0 ? 0.0 : tables->value(static_cast<std::size_t>(i), column);
  }
};

// The analysed value of every cell, receptor after receptor: entry p * mdays + d.
std::vector<double> selected_values(const CellView& cells, int column);

}  // namespace dv98
