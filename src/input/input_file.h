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
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/warnings.h"
#include "input/input_source.h"
#include "input/tables.h"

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
// divided by 10^6), with the year of the day row (every receptor's record there has the same
// date). The values are then not kept by cell (InputFile::rows_given). Where the
// file turns out not to be of that kind after rows were given, or the sink cannot take a row
// (add_day gives false), discard() forgets them: the loading then gives the values by cell
// instead.
class DayRowSink {
 public:
  virtual ~DayRowSink() = default;
  virtual void start(std::int32_t receptors, std::int32_t mdays) = 0;
  [[nodiscard]] virtual bool add_day(std::size_t d, std::int32_t year,
                                     std::span<const std::int32_t> millionths) = 0;
  virtual void discard() = 0;
};

// The two ways of loading a run's input, which the run sequence names:
//   kDayRows  the single pass hands the analysed values to a DayRowSink day row by day row,
//             and the tables keep no value column, only the receptors' numbers, places and
//             dates (by day position); a file not of the usual kind gives the analysed values
//             by cell instead.
//   kTables   the tables keep the value columns of `columns`.
enum class Loading { kDayRows, kTables };

// What the loading keeps: the value columns whose bit (1 << (column - 1)) is set in
// `columns`, and, when `analysed` names a column (1..7), that column's value of every cell in
// `InputFile::analysed_values` (receptor after receptor: entry p * mdays + d, 0.0 for an
// unfilled cell), whether or not the column itself is kept, unless the rows went to the sink.
// The reader refuses a day rows plan with a value column or without its sink.
struct LoadPlan {
  unsigned columns = Tables::kAllColumns;
  int analysed = 0;
  DayRowSink* rows = nullptr;  // the day rows plan's sink
  // The analysed value of every record is wanted, not only of every cell: where a receptor has
  // more records than mdays (its cells do not hold them all), the tables then keep the
  // analysed column too.
  bool every_record = false;
  Loading loading = Loading::kTables;
  // The threads the reading may use; the results are the same for any number.
  unsigned threads = 1;

  static LoadPlan day_rows(int analysed, DayRowSink& sink, unsigned threads = 1) {
    return {0U, analysed, &sink, false, Loading::kDayRows, threads};
  }
  static LoadPlan tables(unsigned columns, int analysed, unsigned threads = 1) {
    return {columns, analysed, nullptr, false, Loading::kTables, threads};
  }
};

// What the reading gives the run.
struct InputFile {
  InputHeader header;
  std::int32_t maxrec = 0;       // records in the file (every line after the header)
  std::int64_t first_day = 0;    // of the first record in the file
  std::int64_t first_recpt = 0;  // of the first record in the file
  Tables tables;  // positions after the counting pass, the records after the loading pass
  std::vector<double> analysed_values;  // by cell, p * mdays + d, when the plan asks
  bool rows_given = false;  // the analysed values went to the plan's sink, not analysed_values
  PendingWarnings count_warnings;  // header count and year columns
  PendingWarnings load_warnings;   // every numeric field
  // Of the records left out of the tables (Tables::outside): the blank lines among them
  // (a blank line reads as receptor 0) with the line numbers of the first few, and the least
  // and greatest receptor number of the others. Found by the counting pass.
  std::int64_t blank_lines = 0;
  std::vector<std::int64_t> first_blank_lines;
  // Of those, the blank lines after the file's last record that is not blank (the last
  // trailing_blank_lines lines of the file), and the line number of the first of them.
  std::int64_t trailing_blank_lines = 0;
  std::int64_t first_trailing_blank = 0;
  std::int64_t outside_low = 0;
  std::int64_t outside_high = 0;
  // The last line of the file, when it is a record line with no line end and shorter than a
  // record: its line number and length (0 otherwise). Its missing columns read as blanks.
  std::int64_t short_last_line = 0;
  std::size_t short_last_length = 0;
  // Content found after an end-of-file byte 0x1A.
  bool content_after_mark = false;
  std::uint64_t bytes_after_mark = 0;
  std::int64_t lines_before_mark = 0;
  // Where the single pass read the usual file's records: the first one's byte, and the length
  // of every record line with its line end (0 when the file was read the usual way).
  std::uint64_t records_at = 0;
  std::uint64_t record_length = 0;
};

// The invalid characters of one year's records with a receptor number in range, as a run on
// the input cut to that year's records meets them, with the lines of the whole file: those
// of the year columns, which the counting pass reads, then those of every numeric field,
// which the loading pass reads.
struct YearInvalid {
  PendingWarnings count;
  PendingWarnings load;
};

// Reads the input in the run's two passes: count() reads the header and counts the records
// (for the usual file, every record a plain line of one length with receptors 1..nrecpt in
// turn and the same number of days each, it loads them in the same single pass, on the
// plan's threads), load() then stores every record straight into its table slot, unless the
// single pass did. The state between the passes is the reader's own. Throws
// std::invalid_argument for a day rows plan with a value column or without its sink.
class InputReader {
 public:
  // Opens the source of one pass over the input.
  using OpenSource = std::function<std::unique_ptr<InputSource>()>;

  // Reads the file at `path`.
  InputReader(std::string path, LoadPlan plan);
  // Reads the input that `open` gives for each pass, named `name` in messages. A source whose
  // size is 0 (not a regular file) is read in the two passes.
  InputReader(std::string name, LoadPlan plan, OpenSource open);

  // Throws FileLayerError when the file cannot be opened or read, or ends inside its header.
  InputFile& count();
  // Throws FileLayerError when the file cannot be read, when storage cannot be had, or when
  // the file no longer matches its count.
  InputFile& load();

  // After the passes: the invalid characters of the records in range, year by year (the
  // years ascending, only those with any). The passes keep only the first few of the file's
  // warnings, so the file is read again, line by line, where they met any after the header.
  // Throws FileLayerError as load() does.
  std::map<std::int32_t, YearInvalid> invalid_by_year();

  InputFile& file() { return in_; }
  // The version of the input the passes read.
  const FileStamp& stamp() const { return stamp_; }

 private:
  std::string name_;
  LoadPlan plan_;
  OpenSource open_;
  InputFile in_;
  std::vector<std::uint32_t> next_slot_;  // by receptor number: its next record's slot
  std::vector<std::int32_t> position_;    // by receptor number: its position, or -1
  bool counted_ = false;
  bool loaded_ = false;
  bool one_pass_ = false;
  bool in_blocks_ = false;  // the counting ran in blocks on several threads; so does the loading
  FileStamp stamp_;         // the file as the first pass opened it; every pass must see the same
};

}  // namespace dv98
