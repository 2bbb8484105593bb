#include "input/input_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/errors.h"
#include "format/line_source.h"
#include "format/plain_fields.h"
#include "format/text_read.h"
#include "base/big_array.h"
#include "input/record_layout.h"
#include "input/input_source.h"
#include "input/record_line.h"

namespace dv98 {
namespace {

constexpr const FieldLayout& kCount = kCountField;
constexpr const FieldLayout& kYear = kRecordLayout[RecordField::kYear];
constexpr const FieldLayout& kDay = kRecordLayout[RecordField::kDay];
constexpr const FieldLayout& kRecpt = kRecordLayout[RecordField::kReceptor];

bool whole_field(std::string_view line, const FieldLayout& f) {
  return line.size() >= static_cast<std::size_t>(f.first - 1 + f.width);
}

std::string header_text(std::string_view line) {
  std::string s(line.substr(0, 80));
  s.resize(80, ' ');
  return s;
}

class FieldReader {
 public:
  FieldReader(std::string name, PendingWarnings* warnings)
      : name_(std::move(name)), warnings_(warnings) {}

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
    if (warnings_ == nullptr) return;
    const int col = f.first + static_cast<int>(offset);
    warnings_->add(name_ + ": line " + std::to_string(line_no) + ", column " + std::to_string(col) +
                   " (" + f.name + ", columns " + std::to_string(f.first) + "-" +
                   std::to_string(f.first + f.width - 1) + "): invalid character " +
                   describe_byte(c) + ", read as the digit 0");
  }

  std::string name_;
  PendingWarnings* warnings_;
};

// The five header lines; the receptor count's warnings go to `warnings`.
void read_header(LineSource& src, const std::string& name, PendingWarnings& warnings,
                 InputHeader& h) {
  std::string_view line;
  std::string* titles[4] = {&h.hdrname, &h.title1, &h.title2, &h.title3};
  for (int i = 0; i < 5; ++i) {
    if (!src.next(line)) {
      throw FileLayerError(name + ": file ends inside the 5-line header (line " +
                           std::to_string(i + 1) + ")");
    }
    if (i < 4) {
      *titles[i] = header_text(line);
    } else {
      h.nrecpt = static_cast<std::int32_t>(FieldReader(name, &warnings).integer(line, 5, kCount));
    }
  }
}

// The record positions between the passes: the next slot of each receptor number, and its
// table position (-1 for a number outside 1..nrecpt or without records).
struct SlotPlan {
  std::vector<std::uint32_t> next_slot;
  std::vector<std::int32_t> position;
};

// Of the blank lines among the records, this many are named by their line numbers.
constexpr std::size_t kNamedBlankLines = 5;

bool blank_line(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

// A record left out of the tables: a blank line, or a receptor number outside 1..nrecpt.
// Only such records are looked at again, so the usual record costs nothing more.
void note_outside(InputFile& in, std::string_view line, std::int64_t line_no, std::int64_t r) {
  if (blank_line(line)) {
    if (in.first_blank_lines.size() < kNamedBlankLines) in.first_blank_lines.push_back(line_no);
    ++in.blank_lines;
    if (in.trailing_blank_lines++ == 0) in.first_trailing_blank = line_no;
  } else {
    in.trailing_blank_lines = 0;
    const bool first = in.tables.outside == in.blank_lines;
    in.outside_low = first ? r : std::min(in.outside_low, r);
    in.outside_high = first ? r : std::max(in.outside_high, r);
  }
  ++in.tables.outside;
}

// `ends_open`: the file's last line has no line end.
void count_pass(LineSource& src, const std::string& name, InputFile& in, SlotPlan& slots,
                bool ends_open) {
  read_header(src, name, in.count_warnings, in.header);
  const FieldReader year_reader(name, &in.count_warnings);
  const FieldReader silent(name, nullptr);
  const auto range = static_cast<std::size_t>(in.header.nrecpt > 0 ? in.header.nrecpt : 0);
  std::vector<std::uint32_t> per_number(range + 1, 0);
  std::int64_t count = 0;
  std::size_t last_length = 0;
  std::string_view line;
  while (src.next(line)) {
    ++count;
    if (count > INT32_MAX) {
      throw FileLayerError(name + ": more than " + std::to_string(INT32_MAX) +
                           " records, too many to count");
    }
    year_reader.integer(line, src.line_number(), kYear);
    const std::int64_t r = silent.integer(line, src.line_number(), kRecpt);
    if (r >= 1 && static_cast<std::uint64_t>(r) <= range) {
      ++per_number[static_cast<std::size_t>(r)];
      in.trailing_blank_lines = 0;
    } else {
      note_outside(in, line, src.line_number(), r);
    }
    last_length = line.size();
  }
  // A line ended by an end-of-file byte 0x1A was ended on purpose.
  if (count > 0 && ends_open && !src.saw_eof_mark() && last_length < kRecordWidth) {
    in.short_last_line = src.line_number();
    in.short_last_length = last_length;
  }
  in.maxrec = static_cast<std::int32_t>(count);
  in.content_after_mark = src.content_after_eof_mark();
  in.bytes_after_mark = src.bytes_after_eof_mark();
  in.lines_before_mark = src.line_number();
  in.tables.assign_positions(per_number, slots.position);
  slots.next_slot = std::move(per_number);
}

// The value columns the tables keep: the plan's, and the analysed one where the plan wants the
// analysed value of every record and some receptor has more records than the cells hold.
unsigned kept_columns(const LoadPlan& plan, const Tables& t) {
  bool beyond = false;
  for (std::int32_t p = 0; plan.every_record && !beyond && p < t.maxrecpt; ++p) {
    beyond = t.count(p) > t.mdays;
  }
  return beyond && plan.analysed > 0 ? plan.columns | field_bit(plan.analysed - 1) : plan.columns;
}

// The tables' storage for the records the counting found, as the plan asks, with the value
// columns `columns`.
void reserve_storage(const std::string& name, const LoadPlan& plan, unsigned columns, InputFile& in,
                     bool dates_by_day = false, bool by_rows = false) {
  Tables& t = in.tables;
  try {
    t.allocate_slots(columns, dates_by_day);
    if (plan.analysed > 0 && !by_rows) {
      resize_large(in.analysed_values,
                   static_cast<std::size_t>(t.maxrecpt) * static_cast<std::size_t>(t.mdays));
    }
  } catch (const std::bad_alloc&) {
    t = Tables{};
    throw FileLayerError(name + ": not enough memory to store the " + std::to_string(in.maxrec) +
                         " records");
  }
}

// The next record line, read whole where it is plain (`plain` then tells so and `out` holds
// its fields): the usual line, exactly columns 1-117 and its CR LF or LF, straight from the
// input buffer (the reader's check of the columns finds any line break among them), any other
// through the line source. False at the end of the file. Inlined into both per-record loops,
// where a call per record costs measurably.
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

// Slot field k of a plain line: its value, and its code, which for a field that reads as
// -0.0 is that double kept beside the table.
bool negative_zero(const PlainLine& line, int k) {
  return (line.negative_zero & field_bit(k)) != 0;
}
double plain_value(const PlainLine& line, int k) {
  if (negative_zero(line, k)) return -0.0;
  return plain_code_value(line.units[k], slot_field_layout(k).decimals);
}
std::int32_t plain_code(Tables& t, const PlainLine& line, int k) {
  return negative_zero(line, k) ? t.encode(-0.0, k < kValueColumns ? 6 : 3) : line.units[k];
}
// The codes of a plain line's slot fields, the fields in `stored` (bit k for slot field k)
// with a -0.0 kept beside the table; the others are the counts as read.
void plain_codes(Tables& t, const PlainLine& line, unsigned stored, ValueCode (&code)[kSlotFields]) {
  std::copy(line.units, line.units + kSlotFields, code);
  if ((line.negative_zero & stored) == 0) return;
  for (int k = 0; k < kSlotFields; ++k) {
    if ((stored & field_bit(k)) != 0) code[k] = plain_code(t, line, k);
  }
}

// The loading pass.
void load_pass(LineSource& src, const std::string& name, InputFile& in, const LoadPlan& plan,
               SlotPlan& slots) {
  InputHeader again;
  read_header(src, name, in.load_warnings, again);
  Tables& t = in.tables;
  const unsigned columns = kept_columns(plan, t);
  const int analysed = plan.analysed - 1;  // slot field number, or -1
  const auto mdays = static_cast<std::size_t>(t.mdays);
  reserve_storage(name, plan, columns, in);
  const FieldReader reader(name, &in.load_warnings);
  const auto range = slots.next_slot.size() - 1;
  auto changed = [&]() { return changed_file(name); };
  // The real fields of a record: x and y in thousandths, the seven values in millionths.
  std::string_view line;
  PlainLine plain;
  const PlainLineReader read_plain_line = plain_line_reader();
  const unsigned converted =
      kCoordinateFields | columns | (analysed >= 0 ? field_bit(analysed) : 0U);
  for (std::int32_t i = 0; i < in.maxrec; ++i) {
    // A line in the plain form needs no field-by-field reading and has nothing to warn about.
    bool fast = false;
    if (!next_record(src, read_plain_line, converted, line, fast, plain)) throw changed();
    const std::int64_t n = src.line_number();
    const auto year = fast ? plain.year : static_cast<std::int32_t>(reader.integer(line, n, kYear));
    const auto day = fast ? plain.day : static_cast<std::int32_t>(reader.integer(line, n, kDay));
    const std::int64_t r = fast ? plain.recpt : reader.integer(line, n, kRecpt);
    if (i == 0) {
      in.first_day = day;
      in.first_recpt = r;
    }
    const bool kept = r >= 1 && static_cast<std::uint64_t>(r) <= range;
    std::size_t s = 0;
    if (kept) {
      s = slots.next_slot[static_cast<std::size_t>(r)]++;
      if (s >= t.size()) throw changed();
    }
    // A field is stored only for a kept record, and a value only in a kept column.
    const unsigned stored = kept ? columns | kCoordinateFields : 0U;
    std::int32_t code[kSlotFields] = {};
    double v[kSlotFields];
    if (fast) {
      plain_codes(t, plain, stored, code);
      if (analysed >= 0) v[analysed] = plain_value(plain, analysed);
    } else {
      // Fields in column order (x, y, then the values), so that warnings come in line order.
      for (const int k : kSlotFieldsInColumnOrder) {
        const FieldLayout& f = slot_field_layout(k);
        std::int64_t count = 0;
        bool negative = false;
        const bool common =
            whole_field(line, f) &&
            (f.decimals == 6
                 ? point_field_units<10, 6>(line.data() + f.first - 1, count, negative)
                 : point_field_units<10, 3>(line.data() + f.first - 1, count, negative));
        if (common && !(count == 0 && negative)) {
          code[k] = static_cast<std::int32_t>(count);  // at most nine digits
          // The double itself is needed only for the analysed cells.
          if (k == analysed) v[k] = plain_code_value(count, f.decimals);
        } else {
          v[k] = reader.real(line, n, f);
          if ((stored & field_bit(k)) != 0) code[k] = t.encode(v[k], f.decimals);
        }
      }
    }
    if (kept) {
      t.store_record(s, t.encode_date(year, day), code);
      const std::int32_t p = slots.position[static_cast<std::size_t>(r)];
      t.set_coordinates(p, s, code[kFieldX], code[kFieldY]);
      const std::size_t d = s - t.first_slot(p);
      if (analysed >= 0 && d < mdays) {
        in.analysed_values[static_cast<std::size_t>(p) * mdays + d] = v[analysed];
      }
    }
  }
  slots = {};
  // Cells without a record hold 0.0.
  if (analysed >= 0) {
    for (std::int32_t p = 0; p < t.maxrecpt; ++p) {
      double* row = in.analysed_values.data() + static_cast<std::size_t>(p) * mdays;
      std::fill(row + std::min<std::size_t>(static_cast<std::size_t>(t.count(p)), mdays),
                row + mdays, 0.0);
    }
  }
}

// The single pass met a line the layout it assumed does not describe.
struct NotRegular {};

// The loading of the single pass, once the header is read: every record must be a plain
// line, and the receptor numbers must run 1..nrecpt over and over, so that record i is day
// position i / nrecpt of receptor position i % nrecpt; anything else throws NotRegular. A
// plain line has nothing to warn about. Where the rows keep no value column, the dates are
// kept by day position, and every receptor must have the date of receptor 1 at each one.
// With `rows`, the analysed values go there day row by day row instead of by cell.
void load_regular(LineSource& src, const std::string& name, InputFile& in, const LoadPlan& plan,
                  DayRowSink* rows) {
  Tables& t = in.tables;
  const bool by_rows = rows != nullptr;
  reserve_storage(name, plan, plan.columns, in, true, by_rows);
  const bool by_day = t.dates_by_day();
  std::vector<std::int32_t> day_row(by_rows ? static_cast<std::size_t>(t.maxrecpt) : 0);
  if (by_rows) rows->start(t.maxrecpt, t.mdays);
  std::int32_t day_year = 0;
  std::int32_t day_number = 0;
  const unsigned columns = plan.columns;
  const int analysed = plan.analysed - 1;  // slot field number, or -1
  const unsigned converted = columns | (analysed >= 0 ? field_bit(analysed) : 0U);
  const PlainLineReader read_plain_line = plain_line_reader();
  const std::int32_t receptors = t.maxrecpt;  // every number 1..nrecpt has its records
  const auto mdays = static_cast<std::size_t>(t.mdays);
  // The coordinate text (columns 23-42) of each receptor's first record: a later record of a
  // receptor that has not moved, with the same text, has the same coordinates, and they are
  // not read again.
  std::vector<char> first_place(static_cast<std::size_t>(receptors) * kPlaceWidth);
  PlainLine plain;
  PlainLine place;
  std::string_view line;
  for (std::size_t d = 0; d < mdays; ++d) {
    for (std::int32_t p = 0; p < receptors; ++p) {
      bool whole = false;
      if (!next_record(src, read_plain_line, converted, line, whole, plain) || !whole ||
          plain.recpt != p + 1) {
        throw NotRegular{};
      }
      const char* text = line.data();
      if (d == 0 && p == 0) {
        in.first_day = plain.day;
        in.first_recpt = plain.recpt;
      }
      const std::size_t s = static_cast<std::size_t>(p) * mdays + d;
      if (!by_day) {
        ValueCode code[kSlotFields];
        plain_codes(t, plain, columns, code);
        t.store_record(s, t.encode_date(plain.year, plain.day), code);
      } else if (p == 0) {
        day_year = plain.year;
        day_number = plain.day;
        t.store_day_date(d, t.encode_date(plain.year, plain.day));
      } else if (plain.year != day_year || plain.day != day_number) {
        throw NotRegular{};
      }
      char* first = first_place.data() + static_cast<std::size_t>(p) * kPlaceWidth;
      if (d == 0 || t.moves(p) ||
          std::memcmp(text + kPlaceAt, first, kPlaceWidth) != 0) {
        read_plain_line(text, kCoordinateFields, place);  // the same plain line
        t.set_coordinates(p, s, plain_code(t, place, kFieldX), plain_code(t, place, kFieldY));
        if (d == 0) std::memcpy(first, text + kPlaceAt, kPlaceWidth);
      }
      if (by_rows) {
        // The sink takes plain values only: a -0.0 sends the file the usual way.
        if (negative_zero(plain, analysed)) throw NotRegular{};
        day_row[static_cast<std::size_t>(p)] = plain.units[analysed];
      } else if (analysed >= 0) {
        in.analysed_values[s] = plain_value(plain, analysed);
      }
    }
    if (by_rows) rows->add_day(d, day_year, day_row);
  }
  in.rows_given = by_rows;
}

// The usual file in one pass: every record a plain line, the receptors 1..nrecpt in turn,
// every receptor with the same number of days. Such a file's record count follows from its
// size and the length of its first record line, and with it every table position, so the
// records can be stored as they are read. Gives exactly what the counting and loading passes
// give; returns false, or throws NotRegular, where the file is not of that kind (the caller
// then reads it the usual way).
bool single_pass(LineSource& src, std::uint64_t size, const std::string& name, const LoadPlan& plan,
                 DayRowSink* rows, InputFile& in) {
  // A file with an end-of-file byte anywhere goes the usual way. The plain lines cannot hold
  // one, and the line source looks for it in every other line; its search of every buffer is
  // not needed.
  src.leave_mark_to_caller();
  read_header(src, name, in.count_warnings, in.header);
  const std::int32_t receptors = in.header.nrecpt;
  if (receptors < 1 || src.mark_in_lines()) return false;
  const std::uint64_t header_bytes = src.position();
  const char* first = src.peek(kRecordWidth + 1);
  if (first == nullptr || header_bytes > size) return false;
  const std::uint64_t length = kRecordWidth + (first[kRecordWidth] == '\n' ? 1 : 2);
  const std::uint64_t body = size - header_bytes;
  if (body % length != 0) return false;
  const std::uint64_t records = body / length;
  if (records == 0 || records % static_cast<std::uint64_t>(receptors) != 0 ||
      records > static_cast<std::uint64_t>(INT32_MAX)) {
    return false;
  }
  in.maxrec = static_cast<std::int32_t>(records);
  std::vector<std::uint32_t> per_number(
      static_cast<std::size_t>(receptors) + 1,
      static_cast<std::uint32_t>(records / static_cast<std::uint64_t>(receptors)));
  per_number[0] = 0;
  std::vector<std::int32_t> position;
  in.tables.assign_positions(per_number, position);
  // The header count's warnings, if any, as the loading pass would give them again.
  in.load_warnings = in.count_warnings;
  load_regular(src, name, in, plan, rows);
  std::string_view line;
  if (src.next(line) || src.mark_in_lines()) return false;
  in.lines_before_mark = src.line_number();
  in.records_at = header_bytes;
  in.record_length = length;
  return true;
}

// Whether the single pass hands the analysed values to the plan's sink day row by day row:
// where it keeps no value column, so that the dates are kept by day position.
DayRowSink* day_row_sink(const LoadPlan& plan) {
  return plan.rows != nullptr && plan.analysed > 0 && plan.columns == 0 ? plan.rows : nullptr;
}

// The single pass where it takes the file; false otherwise, and after any failure: the two
// passes then read the file again and meet the same failure where it is one. The rows the
// sink took before the file proved not to be of the usual kind are discarded.
bool try_single_pass(LineSource& src, std::uint64_t size, const std::string& name,
                     const LoadPlan& plan, InputFile& in) {
  DayRowSink* rows = day_row_sink(plan);
  try {
    if (single_pass(src, size, name, plan, rows, in)) return true;
  } catch (const NotRegular&) {
  } catch (const FileLayerError&) {
  } catch (const std::bad_alloc&) {
  }
  if (rows != nullptr) rows->discard();
  return false;
}

}  // namespace

InputReader::InputReader(std::string path, LoadPlan plan)
    : InputReader(path, plan, [path] { return open_input_file(path); }) {}

InputReader::InputReader(std::string name, LoadPlan plan, OpenSource open)
    : name_(std::move(name)), plan_(plan), open_(std::move(open)) {}

InputFile& InputReader::count() {
  SlotPlan slots;
  {
    const std::unique_ptr<InputSource> src = open_();
    stamp_ = src->stamp();
    LineSource lines = src->lines();
    one_pass_ = try_single_pass(lines, src->size(), name_, plan_, in_);
    src->expect(stamp_, name_);
  }
  if (!one_pass_) {
    in_ = InputFile{};
    const std::unique_ptr<InputSource> src = open_();
    src->expect(stamp_, name_);
    LineSource lines = src->lines();
    count_pass(lines, name_, in_, slots, src->ends_open());
    src->expect(stamp_, name_);
  }
  next_slot_ = std::move(slots.next_slot);
  position_ = std::move(slots.position);
  counted_ = true;
  loaded_ = one_pass_;
  return in_;
}

InputFile& InputReader::load() {
  if (!counted_) count();
  if (loaded_) return in_;
  SlotPlan slots{std::move(next_slot_), std::move(position_)};
  const std::unique_ptr<InputSource> src = open_();
  src->expect(stamp_, name_);
  LineSource lines = src->lines();
  load_pass(lines, name_, in_, plan_, slots);
  src->expect(stamp_, name_);
  loaded_ = true;
  return in_;
}

}  // namespace dv98
