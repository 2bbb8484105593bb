// The seven values of a few chosen records, found after the statistics: the records the page
// shows species for. Tables that keep every value column give them straight away; otherwise
// the records are read again from the input: the usual file's record sits at a place its size
// and layout tell, so it is read there alone; in any other file the lines are scanned up to the
// last record asked for, reading only their receptor numbers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "input/input_file.h"
#include "input/tables.h"

namespace dv98 {

// A cell of the tables, by receptor position and day position.
struct CellAt {
  std::int32_t pos = 0;
  std::int32_t day_pos = 0;
};

// What the record of a cell holds.
struct RecordValues {
  Date date;
  std::int32_t recpt = 0;
  std::array<double, kValueColumns> values{};  // by value column, the total first
};

// The records of `cells` of the loaded input `in`, from the tables, or read again from the
// file `path` where the tables do not keep every value column. Throws FileLayerError when the
// file cannot be read or no longer holds them.
std::vector<RecordValues> record_values(const std::string& path, const InputFile& in,
                                        std::span<const CellAt> cells);

}  // namespace dv98
