// The daily delta-deciview input file "deciview24.dat": five header lines, then one record per
// line, every line after the header counting as a record.
//
// The file is read twice, as the run sequence has it: the counting pass (header, record
// count, and the record count of every receptor, so that storage is reserved once at its exact
// size), then the loading pass, which stores every record straight into its table slot. The
// usual file, whose layout its size already tells, is read once for both, with the same
// results.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "input/tables.h"
#include "base/warnings.h"

namespace dv98 {

inline constexpr const char* kInputFile = "deciview24.dat";

struct InputHeader {
  std::string hdrname;  // 80 characters each
  std::string title1;
  std::string title2;
  std::string title3;
  std::int32_t nrecpt = 0;
};

// Takes the analysed values day row by day row, where the single pass reads the file and the
// plan keeps no value column: start() gives the shape, then add_day() the value of day
// position d of every receptor, in receptor order, for d = 0..mdays-1, each as its count of
// millionths (every such value is a plain field other than -0.0, whose double is the count
// divided by 10^6). The values are then not kept by cell (InputFile::rows_given). Where the
// file turns out not to be of that kind, the rows given so far are to be forgotten: the
// loading gives the values by cell instead.
class DayRowSink {
 public:
  virtual ~DayRowSink() = default;
  virtual void start(std::int32_t receptors, std::int32_t mdays) = 0;
  virtual void add_day(std::size_t d, std::span<const std::int32_t> millionths) = 0;
};

// What the loading pass keeps: the value columns whose bit (1 << (column - 1)) is set in
// `columns`, and, when `analysed` names a column (1..7), that column's value of every cell in
// `InputFile::analysed_values` (as selected_values gives them), whether or not the column
// itself is kept.
struct LoadPlan {
  unsigned columns = Tables::kAllColumns;
  int analysed = 0;
  DayRowSink* rows = nullptr;  // where the analysed values may go instead, row by row
};

struct InputFile {
  InputHeader header;
  std::int32_t maxrec = 0;
  std::int64_t first_day = 0;    // of the first record in the file
  std::int64_t first_recpt = 0;  // of the first record in the file
  Tables tables;  // positions after the counting pass, the records after the loading pass
  std::vector<double> analysed_values;  // by cell, p * mdays + d, when the plan asks
  bool loaded = false;                  // the records are in the tables
  bool one_pass = false;                // counted and loaded in a single pass
  bool rows_given = false;  // the analysed values went to the plan's sink, not analysed_values
  std::vector<std::uint32_t> next_slot;  // by receptor number, between the two passes
  std::vector<std::int32_t> position;    // by receptor number, between the two passes
  PendingWarnings count_warnings;        // header count and year columns
  PendingWarnings load_warnings;         // every numeric field
  // Content found after an end-of-file byte 0x1A.
  bool content_after_mark = false;
  std::uint64_t bytes_after_mark = 0;
  std::int64_t lines_before_mark = 0;
};

// The counting pass. Throws FileLayerError when the file cannot be opened or read, or ends
// inside its header.
InputFile count_input_file(const std::string& path);

// The counting pass, or, for the usual file (every record a plain line, receptors 1..nrecpt
// in turn with the same number of days each), both passes in one: the result is the same,
// with `loaded` set when the records are already in the tables.
InputFile read_input_file(const std::string& path, const LoadPlan& plan);

// The loading pass (nothing when the records are loaded already). Throws FileLayerError when
// the file cannot be read, when storage cannot be had, or when the file no longer matches its
// count.
void load_input_file(const std::string& path, InputFile& in, const LoadPlan& plan = {});

// Both passes over a file held in memory; `file_order`, when given, receives the records in
// file order as well. With `one_pass`, as read_input_file does them.
InputFile read_input_text(const std::string& text, const std::string& name,
                          Records* file_order = nullptr, const LoadPlan& plan = {},
                          bool one_pass = false);

}  // namespace dv98
