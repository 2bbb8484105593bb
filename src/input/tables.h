// Receptor-by-day tables: the records of receptors 1..nrecpt grouped by receptor (positions in
// ascending receptor number) and, within a receptor, by day position (file order). The
// records are stored once, in this order, which is the order every later step reads them.
//
// Names kept from the program's design:
//   maxrecpt  the number of receptors met with a number in 1..nrecpt (the table's positions)
//   nrecpt    the receptor count of the input's header
//   mdays     the day positions of every receptor: records in the tables / maxrecpt, truncated
//   cell      (receptor position p, day position d), 0-based; a receptor with fewer than mdays
//             records has unfilled cells at its end
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/big_array.h"
#include "base/value_code.h"
#include "base/value_columns.h"

namespace dv98 {

// Field numbers of a record: the value columns (see base/value_columns.h), then x and y.
inline constexpr int kFieldX = kValueColumns;
inline constexpr int kFieldY = kValueColumns + 1;
inline constexpr int kSlotFields = kValueColumns + 2;

struct Date {
  std::int32_t year = 0;
  std::int32_t day = 0;
  bool operator==(const Date&) const = default;
};

// The days of calendar year `year` in the Gregorian calendar: 366 in a leap year, else 365.
inline constexpr std::int32_t kMostDaysInCalendarYear = 366;
constexpr std::int64_t days_in_calendar_year(std::int64_t year) {
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return leap ? kMostDaysInCalendarYear : kMostDaysInCalendarYear - 1;
}

// The first day position at which a receptor's date differs from the first receptor's: the
// day position d (0-based), the receptor position p there (the first one at d), and the two
// dates.
struct DateMismatch {
  std::int32_t day = 0;
  std::int32_t position = 0;
  Date first;  // of receptor position 0
  Date other;  // of receptor position `position`
};

class Tables;

// One receptor's cells, as every step after the loading reads them. An unfilled cell holds
// zero values, day 0 and year 0, and shows the receptor's own number and the coordinates of
// its first record.
class ReceptorCells {
 public:
  ReceptorCells(const Tables& t, std::int32_t p);

  std::int32_t number() const { return number_; }
  // Records of the receptor (may exceed mdays; the cells are the first mdays of them).
  std::int32_t records() const { return records_; }
  bool filled(std::int32_t d) const { return d < records_; }

  Date date(std::int32_t d) const;
  // The analysed or other value column `column` (1..kValueColumns) of cell d: its code (0
  // for an unfilled cell, which stands for 0.0) and its value.
  ValueCode code(std::int32_t d, int column) const;
  double value(std::int32_t d, int column) const;
  // Every value code of cell d, where the tables keep every column.
  void codes(std::int32_t d, ValueCode (&out)[kValueColumns]) const;
  // The value of a code of these tables, with `decimals` implied decimals (6 or 3).
  double decode(ValueCode code, int decimals) const;

  // The record whose coordinates cell d shows: d itself, or 0 for an unfilled cell.
  std::int32_t place(std::int32_t d) const { return filled(d) ? d : 0; }
  // Whether the receptor's records do not all share the first record's coordinates.
  bool moves() const { return coords_ != nullptr; }
  // Coordinates of cell d.
  double x(std::int32_t d) const { return decode(coordinate(d, 0), 3); }
  double y(std::int32_t d) const { return decode(coordinate(d, 1), 3); }

 private:
  ValueCode coordinate(std::int32_t d, int axis) const;
  const ValueCode* row(std::int32_t d) const;

  const Tables& t_;
  std::int32_t number_;
  std::int32_t records_;
  const ValueCode* rows_;      // the first record's row
  std::size_t stride_;         // codes per row
  const std::int32_t* dates_;  // date codes by day position, where the rows hold none
  const ValueCode* coords_;    // x, y by day position for a receptor that moves, else null
  ValueCode x_first_;
  ValueCode y_first_;
};

class Tables {
 public:
  std::int32_t maxrecpt = 0;  // receptors met with a number in 1..nrecpt
  std::int32_t mdays = 0;     // records in the tables / maxrecpt, truncated
  std::int64_t in_range = 0;  // records that entered the tables
  std::int64_t outside = 0;   // records left out (receptor number outside 1..nrecpt)
  bool unequal = false;       // receptors have different record counts

  static constexpr unsigned kAllColumns = (1U << kValueColumns) - 1;

  ReceptorCells receptor(std::int32_t p) const { return ReceptorCells(*this, p); }
  std::int32_t recpt(std::int32_t p) const { return recpt_[static_cast<std::size_t>(p)]; }
  std::span<const std::int32_t> receptor_numbers() const { return recpt_; }
  // Records of receptor position p.
  std::int32_t count(std::int32_t p) const {
    return static_cast<std::int32_t>(start_[static_cast<std::size_t>(p) + 1] -
                                     start_[static_cast<std::size_t>(p)]);
  }
  // Records in the tables.
  std::size_t size() const { return slots_; }
  // Whether the tables keep value column `column` (1..kValueColumns).
  bool has_column(int column) const {
    return column_at_[static_cast<std::size_t>(column - 1)] >= 0 || size() == 0;
  }
  bool has_all_columns() const { return kept_ == kValueColumns || size() == 0; }
  // Where, among the day positions below mdays that both cells fill, a receptor's date first
  // differs from receptor position 0's; none where every receptor shares its dates. Cells are
  // matched by position, so such a receptor runs out of step from there on. One date
  // comparison per cell, after the loading; where the dates are kept by day position, the
  // loading has already found them shared.
  std::optional<DateMismatch> first_date_mismatch() const;

  // --- Filling the tables: the loading and nothing else. ---

  // Receptor positions from the record count of every receptor number (index 1..nrecpt):
  // fills maxrecpt, mdays, in_range and unequal and the positions. `per_number` becomes the
  // first slot of each receptor number, and `position` (same index) its position, or -1.
  void assign_positions(std::vector<std::uint32_t>& per_number,
                        std::vector<std::int32_t>& position);
  // Receptor positions from the receptor numbers met, ascending and distinct, and the record
  // count of each (at least 1): fills maxrecpt, mdays, in_range and unequal and the positions
  // (outside is left as it is). Position p's records then take slots first_slot(p) onwards.
  void assign_receptors(std::span<const std::int32_t> numbers,
                        std::span<const std::uint32_t> counts);
  // Reserves the record storage for `in_range` slots, with the value columns whose bit
  // (1 << (column - 1)) is set in `columns`; with `dates_by_day` and no column, the dates are
  // kept once per day position (every receptor then has mdays records, and the loading checks
  // that each shares receptor 1's date at each day position).
  void allocate_slots(unsigned columns = kAllColumns, bool dates_by_day = false);
  bool dates_by_day() const { return !day_dates_.empty(); }
  // First slot of receptor position p: slot first_slot(p) + d holds its d-th record.
  std::size_t first_slot(std::int32_t p) const { return start_[static_cast<std::size_t>(p)]; }

  // The code of a value: its count of 10^-decimals units when the double is exactly that
  // count's value, otherwise the index of the double, stored beside the table.
  ValueCode encode(double v, int decimals);
  // A date code: year * 2^19 + day for years 0..4095 and days 0..2^19 - 1 (every real run's),
  // otherwise -1 - the index of the pair kept beside the table.
  std::int32_t encode_date(std::int32_t year, std::int32_t day) {
    if (plain_date(year, day)) return year * kDayLimit + day;
    odd_dates_.push_back({year, day});
    return -static_cast<std::int32_t>(odd_dates_.size());  // far fewer than 2^31 of them
  }
  // Whether a date's code is its plain form, which nothing beside the table holds.
  static bool plain_date(std::int32_t year, std::int32_t day) {
    return year >= 0 && year < (1 << 12) && day >= 0 && day < kDayLimit;
  }
  // Stores the record in `slot`: its date code and, of `codes` (by slot field), the value
  // columns the tables keep.
  void store_record(std::size_t slot, std::int32_t date_code, const ValueCode* codes) {
    ValueCode* row = fields_.data() + slot * stride_;
    row[0] = date_code;
    for (int j = 0; j < kept_; ++j) row[1 + j] = codes[kept_columns_[static_cast<std::size_t>(j)]];
  }
  // The date code of day position d, where the dates are kept by day position.
  void store_day_date(std::size_t d, std::int32_t date_code) { day_dates_[d] = date_code; }
  // Records the coordinate codes of the record in `slot` of position p. The records of a
  // position must come in slot order.
  void set_coordinates(std::int32_t p, std::size_t slot, ValueCode x, ValueCode y) {
    const auto pp = static_cast<std::size_t>(p);
    const std::size_t d = slot - start_[pp];
    if (d == 0) {
      x_first_[pp] = x;
      y_first_[pp] = y;
    } else if (coord_row_[pp] >= 0) {
      const auto at = static_cast<std::size_t>(coord_row_[pp]) + 2 * d;
      coord_rows_[at] = x;
      coord_rows_[at + 1] = y;
    } else if (x != x_first_[pp] || y != y_first_[pp]) {
      start_coord_row(p, d, x, y);
    }
  }
  // Whether position p's records so far do not all share its first record's coordinates.
  bool moves(std::int32_t p) const { return coord_row_[static_cast<std::size_t>(p)] >= 0; }

 private:
  friend class ReceptorCells;
  static constexpr std::int32_t kDayLimit = 1 << 19;

  static constexpr std::array<std::int32_t, kValueColumns> none_kept() {
    std::array<std::int32_t, kValueColumns> a{};
    a.fill(-1);
    return a;
  }
  void start_coord_row(std::int32_t p, std::size_t d, ValueCode x, ValueCode y);
  Date date_of(std::int32_t code) const {
    if (code >= 0) return {code / kDayLimit, code % kDayLimit};
    return odd_dates_[static_cast<std::size_t>(-1 - static_cast<std::int64_t>(code))];
  }
  double decode(ValueCode code, int decimals) const {
    return is_plain(code) ? plain_code_value(code, decimals) : other_values_[other_index(code)];
  }

  std::vector<std::int32_t> recpt_;   // receptor number of each position
  std::vector<std::uint32_t> start_;  // first slot of each position; size maxrecpt + 1

  // The records, slot by slot: slot start_[p] + d holds the d-th record of position p, as a
  // row of `stride_` codes: the date, then the value columns the run reads (a column left out
  // has no place in the row; column_at_ gives each one's place, or -1).
  BigVector<ValueCode> fields_;
  std::size_t stride_ = 1;
  std::size_t slots_ = 0;
  std::array<std::int32_t, kValueColumns> column_at_ = none_kept();
  std::array<std::int32_t, kValueColumns> kept_columns_{};  // slot field of each kept column
  int kept_ = 0;
  // The dates by day position, where the rows do not hold them (see allocate_slots).
  std::vector<std::int32_t> day_dates_;
  std::vector<Date> odd_dates_;
  // Coordinates, by position: those of its first record, and, for a position whose records
  // do not all share them, the codes of every record (x then y, by day position) from
  // coord_rows_[coord_row_[p]]; coord_row_[p] is -1 otherwise. Receptors rarely move.
  std::vector<ValueCode> x_first_;
  std::vector<ValueCode> y_first_;
  std::vector<std::int64_t> coord_row_;
  std::vector<ValueCode> coord_rows_;
  // Values not held as counts of units.
  std::vector<double> other_values_;
};

inline ReceptorCells::ReceptorCells(const Tables& t, std::int32_t p)
    : t_(t),
      number_(t.recpt(p)),
      records_(t.count(p)),
      rows_(t.fields_.data() + t.start_[static_cast<std::size_t>(p)] * t.stride_),
      stride_(t.stride_),
      dates_(t.day_dates_.empty() ? nullptr : t.day_dates_.data()),
      coords_(t.coord_row_[static_cast<std::size_t>(p)] < 0
                  ? nullptr
                  : t.coord_rows_.data() + t.coord_row_[static_cast<std::size_t>(p)]),
      x_first_(t.x_first_[static_cast<std::size_t>(p)]),
      y_first_(t.y_first_[static_cast<std::size_t>(p)]) {}

inline const ValueCode* ReceptorCells::row(std::int32_t d) const {
  return rows_ + static_cast<std::size_t>(d) * stride_;
}

inline Date ReceptorCells::date(std::int32_t d) const {
  if (!filled(d)) return {};
  return t_.date_of(dates_ != nullptr ? dates_[d] : row(d)[0]);
}

inline ValueCode ReceptorCells::code(std::int32_t d, int column) const {
  if (!filled(d)) return 0;
  return row(d)[t_.column_at_[static_cast<std::size_t>(column - 1)]];
}

inline double ReceptorCells::value(std::int32_t d, int column) const {
  return decode(code(d, column), 6);
}

inline void ReceptorCells::codes(std::int32_t d, ValueCode (&out)[kValueColumns]) const {
  if (!filled(d)) {
    for (ValueCode& c : out) c = 0;
    return;
  }
  const ValueCode* r = row(d);
  for (std::size_t k = 0; k < kValueColumns; ++k) out[k] = r[1 + k];
}

inline double ReceptorCells::decode(ValueCode code, int decimals) const {
  return t_.decode(code, decimals);
}

inline ValueCode ReceptorCells::coordinate(std::int32_t d, int axis) const {
  if (coords_ == nullptr) return axis == 0 ? x_first_ : y_first_;
  return coords_[2 * static_cast<std::size_t>(place(d)) + static_cast<std::size_t>(axis)];
}

}  // namespace dv98
