// Tables from hand-made records, and the records of an input text in file order, read field
// by field with the general readers: the slow, literal forms the tests hold the loading to.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "format/line_source.h"
#include "format/text_read.h"
#include "input/record_layout.h"
#include "input/tables.h"

namespace dv98 {

// Records in file order.
struct Records {
  std::vector<std::int32_t> year;
  std::vector<std::int32_t> day;
  std::vector<std::int32_t> recpt;
  std::vector<double> x;
  std::vector<double> y;
  std::array<std::vector<double>, kValueColumns> value;
  std::size_t size() const { return year.size(); }
};

// Groups the records into tables that keep every column, in one stable pass.
inline Tables build_tables(const Records& records, std::int32_t nrecpt) {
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
  t.assign_positions(per_number, position);
  t.allocate_slots();
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t r = records.recpt[i];
    if (r < 1 || static_cast<std::size_t>(r) > range) continue;
    const auto rr = static_cast<std::size_t>(r);
    const std::size_t s = per_number[rr]++;
    ValueCode codes[kSlotFields];
    for (std::size_t k = 0; k < kValueColumns; ++k) codes[k] = t.encode(records.value[k][i], 6);
    codes[kFieldX] = t.encode(records.x[i], 3);
    codes[kFieldY] = t.encode(records.y[i], 3);
    t.store_record(s, t.encode_date(records.year[i], records.day[i]), codes);
    t.set_coordinates(position[rr], s, codes[kFieldX], codes[kFieldY]);
  }
  return t;
}

// The analysed value of every cell, receptor after receptor: entry p * mdays + d (0.0 for an
// unfilled cell).
inline std::vector<double> selected_values(const Tables& t, int column) {
  const auto mdays = static_cast<std::size_t>(t.mdays);
  std::vector<double> sel(static_cast<std::size_t>(t.maxrecpt) * mdays);
  for (std::int32_t p = 0; p < t.maxrecpt; ++p) {
    const ReceptorCells cells = t.receptor(p);
    for (std::size_t d = 0; d < mdays; ++d) {
      sel[static_cast<std::size_t>(p) * mdays + d] =
          cells.value(static_cast<std::int32_t>(d), column);
    }
  }
  return sel;
}

// The records of an input text in file order (every line after the five header lines), each
// field read by the general readers from its columns.
inline Records file_order_records(const std::string& text) {
  std::size_t pos = 0;
  LineSource src(
      [&text, &pos](char* buf, std::size_t n) -> std::size_t {
        const std::size_t k = std::min(n, text.size() - pos);
        std::memcpy(buf, text.data() + pos, k);
        pos += k;
        return k;
      },
      128, 4096);
  Records r;
  std::string_view line;
  for (int i = 0; i < 5 && src.next(line); ++i) {
  }
  while (src.next(line)) {
    auto integer = [&](RecordField k) {
      return static_cast<std::int32_t>(read_int_text(field_text(line, kRecordLayout[k])));
    };
    auto real = [&](int k) {
      const FieldLayout& f = kRecordLayout[static_cast<std::size_t>(k)];
      return read_real_text(field_text(line, f), f.decimals);
    };
    r.year.push_back(integer(RecordField::kYear));
    r.day.push_back(integer(RecordField::kDay));
    r.recpt.push_back(integer(RecordField::kReceptor));
    r.x.push_back(real(RecordField::kX));
    r.y.push_back(real(RecordField::kY));
    for (int k = 0; k < kValueColumns; ++k) {
      r.value[static_cast<std::size_t>(k)].push_back(real(RecordField::kFirstValue + k));
    }
  }
  return r;
}

// The receptor number of every position, in position order.
inline std::vector<std::int32_t> receptor_numbers(const Tables& t) {
  std::vector<std::int32_t> numbers;
  for (std::int32_t p = 0; p < t.maxrecpt; ++p) numbers.push_back(t.recpt(p));
  return numbers;
}

// Cell (p, d) of the tables, by receptor position and day position.
struct CellView {
  const Tables* tables;

  std::int32_t recpt(std::int32_t p) const { return tables->recpt(p); }
  double x(std::int32_t p, std::int32_t d) const { return tables->receptor(p).x(d); }
  double y(std::int32_t p, std::int32_t d) const { return tables->receptor(p).y(d); }
  std::int32_t day(std::int32_t p, std::int32_t d) const { return tables->receptor(p).date(d).day; }
  std::int32_t year(std::int32_t p, std::int32_t d) const {
    return tables->receptor(p).date(d).year;
  }
  double value(std::int32_t p, std::int32_t d, int column) const {
    return tables->receptor(p).value(d, column);
  }
};

}  // namespace dv98
