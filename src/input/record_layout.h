// The layout of the input file's lines: the receptor count of header line 5 and the fields
// of a record line. Every reader of a record (the field-by-field reader, the vector
// check of plain lines and the single pass) takes its columns from here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "input/tables.h"

namespace dv98 {

// One fixed-column field: 1-based first column, width, implied decimals (0 for an integer
// field), and its name in messages.
struct FieldLayout {
  int first;
  int width;
  int decimals;
  const char* name;
  constexpr int last() const { return first + width - 1; }
};

// The columns of field `f` that the line holds (fewer, or none, at a short line's end).
inline std::string_view field_text(std::string_view line, const FieldLayout& f) {
  const auto start = static_cast<std::size_t>(f.first - 1);
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(f.width));
}

// Header line 5: the receptor count, I6.
inline constexpr FieldLayout kCountField{1, 6, 0, "receptor count"};

// The fields of a record line, in column order: the value fields as the value column table
// places them.
enum RecordField : int { kYear, kDay, kReceptor, kX, kY, kFirstValue };
inline constexpr int kRecordFields = kFirstValue + kValueColumns;
inline constexpr std::array<FieldLayout, kRecordFields> kRecordLayout = [] {
  std::array<FieldLayout, kRecordFields> l{{{1, 4, 0, "year"},
                                            {5, 6, 0, "day number"},
                                            {14, 8, 0, "receptor number"},
                                            {23, 10, 3, "x coordinate"},
                                            {33, 10, 3, "y coordinate"}}};
  for (int k = 0; k < kValueColumns; ++k) {
    const ValueColumn& c = kValueColumnTable[k];
    l[static_cast<std::size_t>(kFirstValue + k)] = {c.first, kValueFieldWidth, kValueDecimals,
                                                    c.name};
  }
  return l;
}();
static_assert(kRecordLayout[kFirstValue].first == kRecordLayout[kY].last() + 6);

// Columns 1-117 hold every field of a record.
inline constexpr std::size_t kRecordWidth =
    static_cast<std::size_t>(kRecordLayout[kRecordFields - 1].last());

// The layout of slot field k: the values (k = 0..kValueColumns - 1), then x (kFieldX) and y
// (kFieldY).
constexpr const FieldLayout& slot_field_layout(int k) {
  return k == kFieldX   ? kRecordLayout[kX]
         : k == kFieldY ? kRecordLayout[kY]
                        : kRecordLayout[kFirstValue + k];
}

// The columns of the coordinates (x then y, adjoining), which a receptor that does not move
// repeats from record to record.
inline constexpr std::size_t kPlaceAt = static_cast<std::size_t>(kRecordLayout[kX].first - 1);
inline constexpr std::size_t kPlaceWidth =
    static_cast<std::size_t>(kRecordLayout[kY].last() - kRecordLayout[kX].first + 1);
static_assert(kRecordLayout[kY].first == kRecordLayout[kX].last() + 1);

// The slot fields in the order their columns come in a record line: x, y, then the values.
inline constexpr std::array<int, kSlotFields> kSlotFieldsInColumnOrder = [] {
  std::array<int, kSlotFields> order{kFieldX, kFieldY};
  for (int k = 0; k < kValueColumns; ++k) order[static_cast<std::size_t>(2 + k)] = k;
  return order;
}();

}  // namespace dv98
