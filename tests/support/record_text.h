// One record line of an input file, built from the record layout: year, day, receptor, x and
// y, then the value texts (the total first, in the order of the value column table), each
// right-aligned in its field, with blanks (or a chosen filler) in the columns the layout puts
// between the fields. A text wider than its field pushes the rest of the line to the right;
// value texts left out leave the line short, and read as blanks.
#pragma once

#include <array>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "input/record_layout.h"

namespace dv98::test {

namespace record_text_detail {

inline void put_field(std::string& s, const FieldLayout& f, int gap, std::string_view text,
                      char skip) {
  s.append(static_cast<std::size_t>(gap), skip);
  const auto width = static_cast<std::size_t>(f.width);
  if (text.size() < width) s.append(width - text.size(), ' ');
  s.append(text);
}

// Blanks between the end of field `before` and the start of field `f`.
inline int gap(const FieldLayout& before, const FieldLayout& f) {
  return f.first - before.last() - 1;
}

inline std::string fixed(double v, const FieldLayout& f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", f.width, f.decimals, v);
  return buf;
}

}  // namespace record_text_detail

// The line from the texts of every field (no line end); `skip` fills the columns between the
// fields, which are never read.
inline std::string record_fields(std::string_view year, std::string_view day,
                                 std::string_view recpt, std::string_view x, std::string_view y,
                                 std::span<const std::string> values, char skip = ' ') {
  using namespace record_text_detail;
  if (values.size() > static_cast<std::size_t>(kValueColumns)) {
    throw std::invalid_argument("record_fields: more values than value columns");
  }
  std::string s;
  const auto& l = kRecordLayout;
  put_field(s, l[kYear], l[kYear].first - 1, year, skip);
  put_field(s, l[kDay], gap(l[kYear], l[kDay]), day, skip);
  put_field(s, l[kReceptor], gap(l[kDay], l[kReceptor]), recpt, skip);
  put_field(s, l[kX], gap(l[kReceptor], l[kX]), x, skip);
  put_field(s, l[kY], gap(l[kX], l[kY]), y, skip);
  for (std::size_t k = 0; k < values.size(); ++k) {
    const FieldLayout& f = l[static_cast<std::size_t>(kFirstValue) + k];
    put_field(s, f, gap(l[static_cast<std::size_t>(kFirstValue) + k - 1], f), values[k], skip);
  }
  return s;
}

// The line from the numbers of its integer fields and the texts of the others.
inline std::string record_text(long long year, long long day, long long recpt, std::string_view x,
                               std::string_view y, std::span<const std::string> values) {
  return record_fields(std::to_string(year), std::to_string(day), std::to_string(recpt), x, y,
                       values);
}
inline std::string record_text(long long year, long long day, long long recpt, std::string_view x,
                               std::string_view y, std::initializer_list<std::string> values) {
  return record_text(year, day, recpt, x, y,
                     std::span<const std::string>(values.begin(), values.size()));
}

// The line from numbers: x and y written with their fields' three decimals, every value with
// its six ("%10.3f", "%10.6f"); `values` holds one per value column.
inline std::string record_text(long long year, long long day, long long recpt, double x, double y,
                               const std::array<double, kValueColumns>& values) {
  using namespace record_text_detail;
  std::vector<std::string> texts;
  for (int k = 0; k < kValueColumns; ++k) {
    texts.push_back(fixed(values[static_cast<std::size_t>(k)], kRecordLayout[kFirstValue + k]));
  }
  return record_text(year, day, recpt, fixed(x, kRecordLayout[kX]), fixed(y, kRecordLayout[kY]),
                     texts);
}

// A record of 1990 with its line end, receptor recpt at x = 100 recpt, y = 200, the total
// `total` and the same small species values everywhere: the records of the tests whose
// inputs differ only in their days, receptors and totals.
inline std::string record_1990(int day, int recpt, const std::string& total) {
  return record_text(
             1990, day, recpt, std::to_string(100 * recpt) + ".000", "200.000",
             {total, "0.100000", "0.050000", "0.050000", "0.025000", "0.012500", "0.012500"}) +
         "\n";
}

}  // namespace dv98::test
