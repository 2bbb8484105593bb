// The receptor-by-day tables' storage: the slots of the kept value columns, the coordinates
// (one pair per receptor, until a receptor's records move) and the dates, and the codes of the
// values that no count of units holds. A cell's code is read back as the double the record's
// text gave.
#include "input/tables.h"

#include <algorithm>
#include <new>

namespace dv98 {

void Tables::allocate_slots(unsigned columns, bool dates_by_day) {
  slots_ = static_cast<std::size_t>(in_range);
  stride_ = 1;
  kept_ = 0;
  for (int k = 0; k < kValueColumns; ++k) {
    const bool kept = (columns >> static_cast<unsigned>(k) & 1U) != 0;
    column_at_[static_cast<std::size_t>(k)] = kept ? static_cast<std::int32_t>(stride_++) : -1;
    if (kept) kept_columns_[static_cast<std::size_t>(kept_++)] = k;
  }
  day_dates_.clear();
  if (dates_by_day && columns == 0 && slots_ > 0) {
    stride_ = 0;
    day_dates_.assign(static_cast<std::size_t>(mdays), 0);
  }
  resize_large(fields_, slots_ * stride_);
  const auto positions = static_cast<std::size_t>(maxrecpt);
  x_first_.assign(positions, 0);
  y_first_.assign(positions, 0);
  coord_row_.assign(positions, -1);
}

void Tables::start_coord_row(std::int32_t p, std::size_t d, ValueCode x, ValueCode y) {
  const auto pp = static_cast<std::size_t>(p);
  const std::size_t row = coord_rows_.size();
  // Every record before this one had the first record's coordinates.
  coord_rows_.resize(row + 2 * static_cast<std::size_t>(count(p)));
  for (std::size_t k = 0; k < d; ++k) {
    coord_rows_[row + 2 * k] = x_first_[pp];
    coord_rows_[row + 2 * k + 1] = y_first_[pp];
  }
  coord_rows_[row + 2 * d] = x;
  coord_rows_[row + 2 * d + 1] = y;
  coord_row_[pp] = static_cast<std::int64_t>(row);
}

std::optional<DateMismatch> Tables::first_date_mismatch() const {
  if (maxrecpt < 2 || dates_by_day()) return std::nullopt;
  // The date codes stand first in each row. Equal codes are equal dates; unequal ones differ
  // unless a date kept beside the table is the same pair.
  const ValueCode* rows = fields_.data();
  auto date_code = [&](std::int32_t p, std::int32_t d) {
    return rows[(start_[static_cast<std::size_t>(p)] + static_cast<std::size_t>(d)) * stride_];
  };
  // Only a day position before the best one found so far can be earlier; at the same day
  // position the earlier receptor is kept.
  std::int32_t end = std::min(mdays, count(0));
  std::optional<DateMismatch> found;
  for (std::int32_t p = 1; p < maxrecpt; ++p) {
    const std::int32_t last = std::min(end, count(p));
    for (std::int32_t d = 0; d < last; ++d) {
      const std::int32_t a = date_code(0, d);
      const std::int32_t b = date_code(p, d);
      if (a != b && !(date_of(a) == date_of(b))) {
        found = DateMismatch{d, p, date_of(a), date_of(b)};
        end = d;
        break;
      }
    }
  }
  return found;
}

ValueCode Tables::encode(double v, int decimals) {
  ValueCode code = 0;
  if (plain_code_of(v, decimals, code)) return code;
  const std::size_t index = other_values_.size();
  if (static_cast<std::int64_t>(index) >= kOtherCodes) {
    throw std::bad_alloc();  // more other-form values than the field codes can name
  }
  other_values_.push_back(v);
  return other_code(index);
}

void Tables::assign_positions(std::vector<std::uint32_t>& per_number,
                              std::vector<std::int32_t>& position) {
  position.assign(per_number.size(), -1);
  std::vector<std::int32_t> numbers;
  std::vector<std::uint32_t> counts;
  for (std::size_t r = 1; r < per_number.size(); ++r) {
    if (per_number[r] == 0) continue;
    position[r] = static_cast<std::int32_t>(numbers.size());
    numbers.push_back(static_cast<std::int32_t>(r));
    counts.push_back(per_number[r]);
  }
  assign_receptors(numbers, counts);
  for (std::size_t p = 0; p < numbers.size(); ++p) {
    per_number[static_cast<std::size_t>(numbers[p])] = start_[p];
  }
}

void Tables::assign_receptors(std::span<const std::int32_t> numbers,
                              std::span<const std::uint32_t> counts) {
  recpt_.assign(numbers.begin(), numbers.end());
  start_.clear();
  start_.reserve(numbers.size() + 1);
  unequal = false;
  std::uint32_t next = 0;
  for (std::size_t p = 0; p < counts.size(); ++p) {
    if (counts[p] != counts[0]) unequal = true;
    start_.push_back(next);
    next += counts[p];
  }
  start_.push_back(next);
  maxrecpt = static_cast<std::int32_t>(recpt_.size());
  in_range = next;
  mdays = maxrecpt > 0 ? static_cast<std::int32_t>(in_range / maxrecpt) : 0;
}

}  // namespace dv98
