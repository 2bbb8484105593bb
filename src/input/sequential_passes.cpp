// The counting and loading passes line by line through the line source: the form every input
// can be read in, whatever its layout, and the reference of the others.
#include <algorithm>
#include <cstdint>

#include "base/errors.h"
#include "input/input_passes.h"

namespace dv98::input_passes {
void count_pass(LineSource& src, const std::string& name, InputFile& in, SlotPlan& slots,
                bool ends_open) {
  read_header(src, name, in.count_warnings, in.header);
  const FieldReader year_reader(name, &in.count_warnings);
  const FieldReader silent(name, nullptr);
  const auto range = static_cast<std::size_t>(in.header.nrecpt > 0 ? in.header.nrecpt : 0);
  std::vector<std::uint32_t> per_number(range + 1, 0);
  RecordTally tally;
  std::string_view line;
  while (src.next(line)) {
    check_record_count(name, tally.lines + 1);
    const std::int64_t n = src.line_number();
    year_reader.integer(line, n, kYear);
    const std::int64_t r = silent.integer(line, n, kRecpt);
    if (tally.line(line, n, r, range)) ++per_number[static_cast<std::size_t>(r)];
  }
  // A line ended by an end-of-file byte 0x1A was ended on purpose.
  finish_count(in, slots, std::move(per_number), tally, src.line_number(),
               ends_open && !src.saw_eof_mark());
  in.content_after_mark = src.content_after_eof_mark();
  in.bytes_after_mark = src.bytes_after_eof_mark();
  in.lines_before_mark = src.line_number();
}

namespace {

// The next record line, read whole where it is plain (`plain` then tells so and `out` holds
// its fields): the usual line, exactly columns 1-117 and its CR LF or LF, straight from the
// input buffer (the reader's check of the columns finds any line break among them), any other
// through the line source. False at the end of the file. Inlined into the loading pass's
// per-record loop, where a call per record costs measurably.
__attribute__((always_inline)) inline bool next_record(LineSource& src, PlainLineReader read,
                                                       unsigned fields, std::string_view& line,
                                                       bool& plain, PlainLine& out) {
  if (const char* at = src.peek(kRecordWidth + 2);
      at != nullptr &&
      (at[kRecordWidth] == '\n' || (at[kRecordWidth] == '\r' && at[kRecordWidth + 1] == '\n')) &&
      read(at, fields, out)) {
    plain = true;
    line = std::string_view(at, kRecordWidth);
    src.skip_line(kRecordWidth, at[kRecordWidth] == '\n' ? 1 : 2);
    return true;
  }
  if (!src.next(line)) return false;
  plain = line.size() >= kRecordWidth && read(line.data(), fields, out);
  return true;
}

}  // namespace

void load_pass(LineSource& src, const std::string& name, InputFile& in, const LoadPlan& plan,
               SlotPlan& slots) {
  InputHeader again;
  read_header(src, name, in.load_warnings, again);
  const unsigned columns = kept_columns(plan, in.tables);
  reserve_storage(name, plan, columns, in);
  const FieldReader reader(name, &in.load_warnings);
  const LoadFields fields = load_fields(plan, columns, slots.next_slot.size() - 1);
  std::string_view line;
  PlainLine plain;
  ParsedRecord rec;
  std::vector<OtherValue> others;
  for (std::int32_t i = 0; i < in.maxrec; ++i) {
    bool fast = false;
    if (!next_record(src, fields.read_plain_line, fields.converted, line, fast, plain)) {
      throw changed_file(name);
    }
    others.clear();
    parse_record(line, src.line_number(), fast, plain, reader, fields, rec, others);
    store_parsed(rec, others.data(), i, name, in, fields, slots);
  }
  slots = {};
  fill_unfilled_cells(in, fields);
}

namespace {

// Warnings of one line into a year's: its first messages while the year's have room, and its
// count.
void add_line_warnings(const PendingWarnings& line, PendingWarnings& year) {
  for (const std::string& m : line.first) year.add(m);
  year.total += line.total - static_cast<std::int64_t>(line.first.size());
}

}  // namespace

void invalid_by_year_pass(LineSource& src, const std::string& name, std::int32_t nrecpt,
                          std::map<std::int32_t, YearInvalid>& out) {
  InputHeader header;
  PendingWarnings header_warnings;  // a header fault belongs to no year
  read_header(src, name, header_warnings, header);
  const auto range = static_cast<std::size_t>(nrecpt > 0 ? nrecpt : 0);
  const LoadFields fields = load_fields(LoadPlan::tables(0U, 0), 0U, range);
  PendingWarnings count_line;
  PendingWarnings load_line;
  const FieldReader year_reader(name, &count_line);
  const FieldReader silent(name, nullptr);
  const FieldReader reader(name, &load_line);
  const PlainLine plain;
  ParsedRecord rec;
  std::vector<OtherValue> others;
  std::string_view line;
  while (src.next(line)) {
    const std::int64_t n = src.line_number();
    count_line = {};
    load_line = {};
    // As the counting pass reads the line, then as the loading pass does.
    year_reader.integer(line, n, kYear);
    const std::int64_t r = silent.integer(line, n, kRecpt);
    if (r < 1 || static_cast<std::uint64_t>(r) > range) continue;
    others.clear();
    parse_record(line, n, false, plain, reader, fields, rec, others);
    if (count_line.total == 0 && load_line.total == 0) continue;
    YearInvalid& year = out[rec.year];
    add_line_warnings(count_line, year.count);
    add_line_warnings(load_line, year.load);
  }
}

}  // namespace dv98::input_passes
