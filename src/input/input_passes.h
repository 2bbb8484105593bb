// What the passes over the input file share: the field layouts they read, the reading of the
// header and of a record's fields with their warnings, the record positions between the
// passes, the tables' storage, and a record as the loading reads and stores it. The passes
// themselves: sequential_passes.cpp (the counting and loading passes line by line),
// single_pass.cpp (the usual file in one pass) and block_passes.cpp (the counting and loading
// passes in blocks on several threads); input_file.cpp chooses among them. Internal to the
// reading.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/warnings.h"
#include "format/line_source.h"
#include "format/plain_fields.h"
#include "format/text_read.h"
#include "input/input_file.h"
#include "input/input_source.h"
#include "input/record_layout.h"
#include "input/record_line.h"
#include "input/tables.h"

namespace dv98::input_passes {

inline constexpr const FieldLayout& kCount = kCountField;
inline constexpr const FieldLayout& kYear = kRecordLayout[RecordField::kYear];
inline constexpr const FieldLayout& kDay = kRecordLayout[RecordField::kDay];
inline constexpr const FieldLayout& kRecpt = kRecordLayout[RecordField::kReceptor];

inline bool whole_field(std::string_view line, const FieldLayout& f) {
  return line.size() >= static_cast<std::size_t>(f.first - 1 + f.width);
}

// The message of an invalid character met in field `f` of line `line_no`, at `offset`.
std::string invalid_character(const std::string& name, std::int64_t line_no, const FieldLayout& f,
                              std::size_t offset, unsigned char c);

// Invalid characters of a block read apart from the others, with line numbers within the
// block: the first few as met, and their number. Their messages are made once the block's
// place among the others is known.
struct BlockWarnings {
  struct Met {
    std::int64_t line;
    const FieldLayout* field;
    std::size_t offset;
    unsigned char c;
  };
  std::vector<Met> first;
  std::int64_t total = 0;
  void add(std::int64_t line, const FieldLayout& f, std::size_t offset, unsigned char c) {
    if (first.size() < static_cast<std::size_t>(kPrintedInvalid))
      first.push_back({line, &f, offset, c});
    ++total;
  }
  void clear() {
    first.clear();
    total = 0;
  }
  // Into `out`, the block's lines numbered from `lines_before` + 1.
  void give(const std::string& name, std::int64_t lines_before, PendingWarnings& out) const {
    for (const Met& m : first) {
      if (out.first.size() >= static_cast<std::size_t>(kPrintedInvalid)) break;
      out.first.push_back(invalid_character(name, lines_before + m.line, *m.field, m.offset, m.c));
    }
    out.total += total;
  }
};

class FieldReader {
 public:
  FieldReader(std::string name, PendingWarnings* warnings)
      : name_(std::move(name)), warnings_(warnings) {}
  explicit FieldReader(BlockWarnings* block) : block_(block) {}

  std::int64_t integer(std::string_view line, std::int64_t line_no, const FieldLayout& f) const {
    std::int64_t v = 0;
    if (whole_field(line, f) &&
        plain_int_field(line.data() + f.first - 1, static_cast<std::size_t>(f.width), v)) {
      return v;
    }
    return read_int_text(field_text(line, f),
                         [&](std::size_t off, unsigned char c) { warn(line_no, f, off, c); });
  }

  double real(std::string_view line, std::int64_t line_no, const FieldLayout& f) const {
    double v = 0.0;
    if (whole_field(line, f) &&
        plain_real_field(line.data() + f.first - 1, static_cast<std::size_t>(f.width), f.decimals,
                         v)) {
      return v;
    }
    return read_real_text(field_text(line, f), f.decimals,
                          [&](std::size_t off, unsigned char c) { warn(line_no, f, off, c); });
  }

 private:
  void warn(std::int64_t line_no, const FieldLayout& f, std::size_t offset, unsigned char c) const {
    if (block_ != nullptr) block_->add(line_no, f, offset, c);
    if (warnings_ != nullptr) warnings_->add(invalid_character(name_, line_no, f, offset, c));
  }

  std::string name_;
  PendingWarnings* warnings_ = nullptr;
  BlockWarnings* block_ = nullptr;
};

// The five header lines; the receptor count's warnings go to `warnings`.
void read_header(LineSource& src, const std::string& name, PendingWarnings& warnings,
                 InputHeader& h);

// The record positions between the passes: the next slot of each receptor number, and its
// table position (-1 for a number outside 1..nrecpt or without records).
struct SlotPlan {
  std::vector<std::uint32_t> next_slot;
  std::vector<std::int32_t> position;
};

// Of the blank lines among the records, this many are named by their line numbers.
inline constexpr std::size_t kNamedBlankLines = 5;

inline bool blank_line(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

// The counting rules of the record lines, for the counting passes line by line and in blocks
// alike. Every line after the header is a record line; one whose receptor number lies in
// 1..range enters the tables; any other is left out of them (Tables::outside): a blank line
// (which reads as receptor 0), counted with the first few named by their line numbers, or a
// record of another number, of which the least and greatest are kept. The blank lines after
// the last line that is not blank are the trailing ones. A block's tally numbers its lines
// from 1 and joins the tally of the lines before it (join), in file order.
struct RecordTally {
  std::int64_t lines = 0;
  std::int64_t blank_lines = 0;
  std::vector<std::int64_t> first_blank_lines;
  std::int64_t outside = 0;  // records left out of the tables, the blank lines among them
  std::int64_t outside_low = 0;
  std::int64_t outside_high = 0;
  std::int64_t trailing_blank_lines = 0;
  std::int64_t first_trailing_blank = 0;
  bool not_blank = false;  // a line that is not blank was met
  std::size_t last_length = 0;

  // Line n, `text`, whose receptor number reads as r: whether it enters the tables. Only the
  // lines left out are looked at again, so the usual record costs nothing more.
  bool line(std::string_view text, std::int64_t n, std::int64_t r, std::size_t range) {
    ++lines;
    last_length = text.size();
    if (r >= 1 && static_cast<std::uint64_t>(r) <= range) {
      trailing_blank_lines = 0;
      not_blank = true;
      return true;
    }
    left_out(text, n, r);
    return false;
  }
  // The lines of `later`, which follow `before` lines of the file after its header.
  void join(const RecordTally& later, std::int64_t before);
  // Into what the reading gives the run: the blank lines, the trailing ones and the numbers
  // outside 1..nrecpt, and the tables' count of records left out.
  void give(InputFile& in) const;

 private:
  void left_out(std::string_view text, std::int64_t n, std::int64_t r);
};

// The counting's end, for both of its forms: `count` record lines, the last of them
// `last_line` in the file; `ends_open` that it has no line end (and no end-of-file byte ended
// it), where it may be cut short. The records by receptor number, `per_number`, give the
// tables' positions and the slots of the loading.
void finish_count(InputFile& in, SlotPlan& slots, std::vector<std::uint32_t>&& per_number,
                  const RecordTally& tally, std::int64_t last_line, bool ends_open);

// Throws where the record lines are more than the tables can number.
void check_record_count(const std::string& name, std::int64_t count);

// The value columns the tables keep: the plan's, and the analysed one where the plan wants the
// analysed value of every record and some receptor has more records than the cells hold.
unsigned kept_columns(const LoadPlan& plan, const Tables& t);

// The tables' storage for the records the counting found, as the plan asks, with the value
// columns `columns`.
void reserve_storage(const std::string& name, const LoadPlan& plan, unsigned columns, InputFile& in,
                     bool dates_by_day = false, bool by_rows = false);

// Slot field k of a plain line: its value, and its code, which for a field that reads as
// -0.0 is that double kept beside the table.
inline bool negative_zero(const PlainLine& line, int k) {
  return (line.negative_zero & field_bit(k)) != 0;
}
inline double plain_value(const PlainLine& line, int k) {
  if (negative_zero(line, k)) return -0.0;
  return plain_code_value(line.units[k], slot_field_layout(k).decimals);
}
inline std::int32_t plain_code(Tables& t, const PlainLine& line, int k) {
  return negative_zero(line, k) ? t.encode(-0.0, k < kValueColumns ? 6 : 3) : line.units[k];
}
// The codes of a plain line's slot fields, the fields in `stored` (bit k for slot field k)
// with a -0.0 kept beside the table; the others are the counts as read.
inline void plain_codes(Tables& t, const PlainLine& line, unsigned stored,
                        ValueCode (&code)[kSlotFields]) {
  std::copy(line.units, line.units + kSlotFields, code);
  if ((line.negative_zero & stored) == 0) return;
  for (int k = 0; k < kSlotFields; ++k) {
    if ((stored & field_bit(k)) != 0) code[k] = plain_code(t, line, k);
  }
}

// A record line as the loading reads it, before it is stored: its date, receptor number and
// codes, the analysed value, and the fields whose code is a value kept beside the tables,
// `others` of them, as (field, value) in the order they were met, which is the order the
// tables then number them in.
struct ParsedRecord {
  std::int64_t r = 0;
  std::int32_t year = 0;
  std::int32_t day = 0;
  ValueCode code[kSlotFields] = {};
  double analysed = 0.0;
  int others = 0;
};
using OtherValue = std::pair<int, double>;

// What the loading takes of the tables and the plan, for reading and storing its records.
struct LoadFields {
  unsigned columns;
  int analysed;  // slot field number, or -1
  unsigned converted;
  std::size_t range;  // receptor numbers 1..range enter the tables
  PlainLineReader read_plain_line;
};

// `columns`: the value columns the tables keep (kept_columns).
LoadFields load_fields(const LoadPlan& plan, unsigned columns, std::size_t range);

// Reads record line `line` (line number n): a line in the plain form needs no
// field-by-field reading and has nothing to warn about; the others warn through `reader`.
void parse_record(std::string_view line, std::int64_t n, bool fast, const PlainLine& plain,
                  const FieldReader& reader, const LoadFields& fields, ParsedRecord& out,
                  std::vector<OtherValue>& others);

// Stores record i of the file (from 0), read by parse_record, in its slot: the records of a
// receptor number must come in file order. `others` holds its values kept beside the tables.
void store_parsed(const ParsedRecord& rec, const OtherValue* others, std::int64_t i,
                  const std::string& name, InputFile& in, const LoadFields& fields,
                  SlotPlan& slots);

// After the loading: the analysed values of the cells without a record hold 0.0.
void fill_unfilled_cells(InputFile& in, const LoadFields& fields);

// Bytes of the usual file that one block of records holds at most, unless a single record
// is longer; and the blocks each thread has, at least, so that the threads share the work
// evenly also in a short file.
inline constexpr std::uint64_t kBlockBytes = std::uint64_t{1} << 18U;
inline constexpr std::uint64_t kBlocksPerThread = 4;
// The most threads the reading takes, whatever the plan allows (InputReader caps the plan's
// threads at this, the one place the cap is applied): each has its blocks' buffers,
// and beyond this many the reading is bound by the copying of the bytes, not by the threads.
inline constexpr unsigned kMostThreads = 256;

// The slots of the blocks that the passes in blocks make ahead of their taking: two for each
// thread, all the blocks at most, each with its buffers reserved by reserve(slot). As many
// as can be had are made, one at least (else std::bad_alloc): a slot whose buffers cannot be
// had means fewer threads, and `threads` becomes at most half the slots made.
template <class Slot, class Reserve>
std::vector<Slot> block_slots(std::size_t blocks, unsigned& threads, Reserve&& reserve) {
  const std::size_t want = std::min<std::size_t>(blocks, 2 * static_cast<std::size_t>(threads));
  std::vector<Slot> slots;
  slots.reserve(want);
  for (std::size_t k = 0; k < want; ++k) {
    try {
      Slot s;
      reserve(s);
      slots.push_back(std::move(s));
    } catch (const std::bad_alloc&) {
      if (slots.empty()) throw;
      threads = std::max(1U, static_cast<unsigned>(slots.size() / 2));
      break;
    }
  }
  return slots;
}

// The counting pass met what only its sequential form reads as it must: an end-of-file
// byte 0x1A after the header, which ends the file wherever it stands.
struct SequentialOnly {};

// The passes.

// `ends_open`: the file's last line has no line end.
void count_pass(LineSource& src, const std::string& name, InputFile& in, SlotPlan& slots,
                bool ends_open);

// The loading pass.
void load_pass(LineSource& src, const std::string& name, InputFile& in, const LoadPlan& plan,
               SlotPlan& slots);

// The invalid characters of the records in range year by year (InputReader::invalid_by_year),
// line by line: `nrecpt` is the header's receptor count.
void invalid_by_year_pass(LineSource& src, const std::string& name, std::int32_t nrecpt,
                          std::map<std::int32_t, YearInvalid>& out);

// The single pass where it takes the file; false otherwise, and after any failure: the two
// passes then read the file again and meet the same failure where it is one. The rows the
// sink took before the file proved not to be of the usual kind are discarded.
bool try_single_pass(InputSource& source, const std::string& name, const LoadPlan& plan,
                     InputFile& in);

// The counting pass on the plan's threads, for a regular file without an end-of-file byte
// after its header; the same results as count_pass. The file after the header is cut into
// blocks of bytes; a block's lines are those that start in it, the last one read on past
// the block's end to its LF. The blocks are counted at once and taken in file order, where
// their line numbers, warnings, blank lines and counts join those before them. Throws
// SequentialOnly where an end-of-file byte stands among the lines.
void count_in_blocks(const InputSource& source, LineSource& src, const std::string& name,
                     InputFile& in, SlotPlan& slots, bool ends_open, unsigned threads);

// The loading pass on the plan's threads, where the counting ran in blocks: the same results
// as load_pass. The blocks' lines are read at once and taken in file order, where each
// record is stored by store_parsed as the sequential pass stores it.
void load_in_blocks(const InputSource& source, LineSource& src, const std::string& name,
                    InputFile& in, const LoadPlan& plan, SlotPlan& slots, unsigned threads);

}  // namespace dv98::input_passes
