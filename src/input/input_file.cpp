#include "input/input_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

#include "base/big_array.h"
#include "base/errors.h"
#include "base/in_order.h"
#include "format/line_source.h"
#include "format/plain_fields.h"
#include "format/text_read.h"
#include "input/input_source.h"
#include "input/record_layout.h"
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

// The message of an invalid character met in field `f` of line `line_no`, at `offset`.
std::string invalid_character(const std::string& name, std::int64_t line_no, const FieldLayout& f,
                              std::size_t offset, unsigned char c) {
  const int col = f.first + static_cast<int>(offset);
  return name + ": line " + std::to_string(line_no) + ", column " + std::to_string(col) + " (" +
         f.name + ", columns " + std::to_string(f.first) + "-" +
         std::to_string(f.first + f.width - 1) + "): invalid character " + describe_byte(c) +
         ", read as the digit 0";
}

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
void plain_codes(Tables& t, const PlainLine& line, unsigned stored,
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
LoadFields load_fields(const LoadPlan& plan, unsigned columns, std::size_t range) {
  const int analysed = plan.analysed - 1;
  return {columns, analysed,
          kCoordinateFields | columns | (analysed >= 0 ? field_bit(analysed) : 0U), range,
          plain_line_reader()};
}

// Reads record line `line` (line number n): a line in the plain form needs no
// field-by-field reading and has nothing to warn about; the others warn through `reader`.
void parse_record(std::string_view line, std::int64_t n, bool fast, const PlainLine& plain,
                  const FieldReader& reader, const LoadFields& lf, ParsedRecord& out,
                  std::vector<OtherValue>& others) {
  out.year = fast ? plain.year : static_cast<std::int32_t>(reader.integer(line, n, kYear));
  out.day = fast ? plain.day : static_cast<std::int32_t>(reader.integer(line, n, kDay));
  out.r = fast ? plain.recpt : reader.integer(line, n, kRecpt);
  out.others = 0;
  const bool kept = out.r >= 1 && static_cast<std::uint64_t>(out.r) <= lf.range;
  // A field is stored only for a kept record, and a value only in a kept column.
  const unsigned stored = kept ? lf.columns | kCoordinateFields : 0U;
  const int analysed = lf.analysed;
  auto other = [&](int k, double v) {
    others.emplace_back(k, v);
    ++out.others;
  };
  if (fast) {
    std::copy(plain.units, plain.units + kSlotFields, out.code);
    if ((plain.negative_zero & stored) != 0) {
      for (int k = 0; k < kSlotFields; ++k) {
        if ((stored & field_bit(k)) != 0 && negative_zero(plain, k)) other(k, -0.0);
      }
    }
    if (analysed >= 0) out.analysed = plain_value(plain, analysed);
    return;
  }
  std::fill(out.code, out.code + kSlotFields, 0);
  // Fields in column order (x, y, then the values), so that warnings come in line order.
  for (const int k : kSlotFieldsInColumnOrder) {
    const FieldLayout& f = slot_field_layout(k);
    std::int64_t count = 0;
    bool negative = false;
    const bool common =
        whole_field(line, f) &&
        (f.decimals == 6 ? point_field_units<10, 6>(line.data() + f.first - 1, count, negative)
                         : point_field_units<10, 3>(line.data() + f.first - 1, count, negative));
    if (common && !(count == 0 && negative)) {
      out.code[k] = static_cast<std::int32_t>(count);  // at most nine digits
      // The double itself is needed only for the analysed cells.
      if (k == analysed) out.analysed = plain_code_value(count, f.decimals);
    } else {
      const double v = reader.real(line, n, f);
      if (k == analysed) out.analysed = v;
      if ((stored & field_bit(k)) == 0) continue;
      ValueCode code = 0;
      if (plain_code_of(v, f.decimals, code)) {
        out.code[k] = code;
      } else {
        other(k, v);
      }
    }
  }
}

// Stores record i of the file (from 0), read by parse_record, in its slot: the records of a
// receptor number must come in file order. `others` holds its values kept beside the tables.
void store_parsed(const ParsedRecord& rec, const OtherValue* others, std::int64_t i,
                  const std::string& name, InputFile& in, const LoadFields& lf, SlotPlan& slots) {
  Tables& t = in.tables;
  if (i == 0) {
    in.first_day = rec.day;
    in.first_recpt = rec.r;
  }
  if (rec.r < 1 || static_cast<std::uint64_t>(rec.r) > lf.range) return;
  const std::size_t s = slots.next_slot[static_cast<std::size_t>(rec.r)]++;
  if (s >= t.size()) throw changed_file(name);
  ValueCode code[kSlotFields];
  std::copy(rec.code, rec.code + kSlotFields, code);
  for (int j = 0; j < rec.others; ++j) {
    const int k = others[j].first;
    code[k] = t.encode(others[j].second, slot_field_layout(k).decimals);
  }
  t.store_record(s, t.encode_date(rec.year, rec.day), code);
  const std::int32_t p = slots.position[static_cast<std::size_t>(rec.r)];
  t.set_coordinates(p, s, code[kFieldX], code[kFieldY]);
  const auto mdays = static_cast<std::size_t>(t.mdays);
  const std::size_t d = s - t.first_slot(p);
  if (lf.analysed >= 0 && d < mdays) {
    in.analysed_values[static_cast<std::size_t>(p) * mdays + d] = rec.analysed;
  }
}

// After the loading: the analysed values of the cells without a record hold 0.0.
void fill_unfilled_cells(InputFile& in, const LoadFields& lf) {
  if (lf.analysed < 0) return;
  const Tables& t = in.tables;
  const auto mdays = static_cast<std::size_t>(t.mdays);
  for (std::int32_t p = 0; p < t.maxrecpt; ++p) {
    double* row = in.analysed_values.data() + static_cast<std::size_t>(p) * mdays;
    std::fill(row + std::min<std::size_t>(static_cast<std::size_t>(t.count(p)), mdays), row + mdays,
              0.0);
  }
}

// The loading pass.
void load_pass(LineSource& src, const std::string& name, InputFile& in, const LoadPlan& plan,
               SlotPlan& slots) {
  InputHeader again;
  read_header(src, name, in.load_warnings, again);
  const unsigned columns = kept_columns(plan, in.tables);
  reserve_storage(name, plan, columns, in);
  const FieldReader reader(name, &in.load_warnings);
  const LoadFields lf = load_fields(plan, columns, slots.next_slot.size() - 1);
  std::string_view line;
  PlainLine plain;
  ParsedRecord rec;
  std::vector<OtherValue> others;
  for (std::int32_t i = 0; i < in.maxrec; ++i) {
    bool fast = false;
    if (!next_record(src, lf.read_plain_line, lf.converted, line, fast, plain)) {
      throw changed_file(name);
    }
    others.clear();
    parse_record(line, src.line_number(), fast, plain, reader, lf, rec, others);
    store_parsed(rec, others.data(), i, name, in, lf, slots);
  }
  slots = {};
  fill_unfilled_cells(in, lf);
}

// The single pass met a line the layout it assumed does not describe.
struct NotRegular {};

// The codes kept beside the tables (a -0.0, a date outside the usual range), given out under
// a lock, for the blocks of the single pass that store at once. Every other code is the count
// as read, and needs no lock.
class SharedCodes {
 public:
  explicit SharedCodes(Tables& t) : t_(t) {}
  std::int32_t date(std::int32_t year, std::int32_t day) {
    if (Tables::plain_date(year, day)) return t_.encode_date(year, day);
    const std::lock_guard<std::mutex> lock(m_);
    return t_.encode_date(year, day);
  }
  ValueCode code(const PlainLine& line, int k) {
    if (!negative_zero(line, k)) return line.units[k];
    const std::lock_guard<std::mutex> lock(m_);
    return plain_code(t_, line, k);
  }
  void codes(const PlainLine& line, unsigned stored, ValueCode (&code)[kSlotFields]) {
    if ((line.negative_zero & stored) == 0) {
      std::copy(line.units, line.units + kSlotFields, code);
      return;
    }
    const std::lock_guard<std::mutex> lock(m_);
    plain_codes(t_, line, stored, code);
  }

 private:
  Tables& t_;
  std::mutex m_;
};

// The usual file's records as the single pass reads them: `records` lines of `length` bytes
// each (columns 1-117 and the line end) from byte `at`.
struct RegularLayout {
  std::uint64_t at = 0;
  std::uint64_t length = 0;
  std::uint64_t records = 0;
  // The line end the length implies stands after columns 1-117 of the line at p.
  bool ends_right(const char* p) const {
    return length == kRecordWidth + 1 ? p[kRecordWidth] == '\n'
                                      : p[kRecordWidth] == '\r' && p[kRecordWidth + 1] == '\n';
  }
};

// The bytes of a block of the file, read into a page-aligned buffer from the page boundary
// at or before them (the kernel copies page-aligned data several times faster).
class BlockBuffer {
 public:
  explicit BlockBuffer(std::size_t bytes)
      : size_(bytes + 2 * kPage),
        buf_(static_cast<char*>(::operator new[](size_, std::align_val_t{kPage}))) {}
  // The n bytes at `offset`; throws NotRegular where the file holds fewer.
  const char* read(const InputSource& src, std::uint64_t offset, std::size_t n) {
    const std::uint64_t from = offset & ~std::uint64_t{kPage - 1};
    const auto lead = static_cast<std::size_t>(offset - from);
    if (lead + n > size_) throw NotRegular{};
    if (src.read_into(from, buf_.get(), lead + n) != lead + n) throw NotRegular{};
    return buf_.get() + lead;
  }

 private:
  static constexpr std::size_t kPage = 4096;
  struct Free {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t{kPage}); }
  };
  std::size_t size_;
  std::unique_ptr<char[], Free> buf_;
};

// A record whose coordinates differ from its receptor's first record's: day position d of
// receptor position p.
struct Move {
  std::int32_t p;
  std::int32_t d;
  ValueCode x;
  ValueCode y;
};

// Bytes of the usual file that one block of records holds at most, unless a single record
// is longer; and the blocks each thread has, at least, so that the threads share the work
// evenly also in a short file.
constexpr std::uint64_t kBlockBytes = std::uint64_t{1} << 18U;
constexpr std::uint64_t kBlocksPerThread = 4;
// The most threads the reading takes, whatever the plan allows: each has its blocks' buffers,
// and beyond this many the reading is bound by the copying of the bytes, not by the threads.
constexpr unsigned kMostThreads = 256;

// The loading of the single pass, once the header is read: every record must be a plain
// line of the layout's length, and the receptor numbers must run 1..nrecpt over and over, so
// that record i is day position i / nrecpt of receptor position i % nrecpt; anything else
// throws NotRegular. A plain line has nothing to warn about. Where the rows keep no value
// column, the dates are kept by day position, and every receptor must have the date of
// receptor 1 at each one. With `rows`, the analysed values go there day row by day row
// instead of by cell.
//
// The file is read in blocks of records, each at the offset the layout gives it, and the
// blocks are read and stored on the plan's threads at once: every record has its own slot.
// The blocks are then taken in file order, one at a time: the dates a block shares with the
// records before it are checked there, and the rows go to the sink in day order. A receptor
// that moves is rare: the records whose coordinates differ from its first record's are
// gathered by block, and its coordinates are set in day order once every block is read.
void load_regular(const InputSource& source, const RegularLayout& layout, const std::string& name,
                  InputFile& in, const LoadPlan& plan, DayRowSink* rows) {
  Tables& t = in.tables;
  const bool by_rows = rows != nullptr;
  reserve_storage(name, plan, plan.columns, in, true, by_rows);
  const bool by_day = t.dates_by_day();
  const unsigned columns = plan.columns;
  const int analysed = plan.analysed - 1;  // slot field number, or -1
  const unsigned converted = columns | (analysed >= 0 ? field_bit(analysed) : 0U);
  const PlainLineReader read_plain_line = plain_line_reader();
  const std::int32_t receptors = t.maxrecpt;  // every number 1..nrecpt has its records
  const auto mdays = static_cast<std::size_t>(t.mdays);
  SharedCodes shared(t);

  // The first day row: the coordinate text (columns 23-42) and codes of each receptor's
  // first record. A later record of a receptor with the same text has the same coordinates,
  // and they are not read again.
  std::vector<char> first_place(static_cast<std::size_t>(receptors) * kPlaceWidth);
  std::vector<ValueCode> first_x(static_cast<std::size_t>(receptors));
  std::vector<ValueCode> first_y(static_cast<std::size_t>(receptors));
  {
    const std::uint64_t per_read = std::max<std::uint64_t>(1, kBlockBytes / layout.length);
    BlockBuffer buf(static_cast<std::size_t>(per_read * layout.length));
    PlainLine place;
    for (std::int32_t p0 = 0; p0 < receptors;) {
      const auto n = static_cast<std::int32_t>(
          std::min<std::uint64_t>(per_read, static_cast<std::uint64_t>(receptors - p0)));
      const char* bytes =
          buf.read(source, layout.at + static_cast<std::uint64_t>(p0) * layout.length,
                   static_cast<std::size_t>(n) * layout.length);
      for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t p = p0 + k;
        const char* text = bytes + static_cast<std::size_t>(k) * layout.length;
        if (!layout.ends_right(text) || !read_plain_line(text, kCoordinateFields, place) ||
            place.recpt != p + 1) {
          throw NotRegular{};
        }
        std::memcpy(first_place.data() + static_cast<std::size_t>(p) * kPlaceWidth, text + kPlaceAt,
                    kPlaceWidth);
        const auto pp = static_cast<std::size_t>(p);
        first_x[pp] = shared.code(place, kFieldX);
        first_y[pp] = shared.code(place, kFieldY);
        t.set_coordinates(p, t.first_slot(p), first_x[pp], first_y[pp]);
      }
      p0 += n;
    }
  }

  // The blocks: records [b * block_records, (b + 1) * block_records), record i being day
  // position i / receptors of receptor position i % receptors.
  const unsigned threads = std::clamp(plan.threads, 1U, kMostThreads);
  const std::uint64_t records = layout.records;
  const std::uint64_t by_size = std::max<std::uint64_t>(1, kBlockBytes / layout.length);
  const std::uint64_t by_threads = std::max<std::uint64_t>(
      1, (records + threads * kBlocksPerThread - 1) / (threads * kBlocksPerThread));
  const std::uint64_t block_records = std::min(by_size, by_threads);
  const auto blocks = static_cast<std::size_t>((records + block_records - 1) / block_records);
  const std::size_t slots =
      std::min<std::size_t>(blocks, threads == 1 ? 1 : 2 * static_cast<std::size_t>(threads));
  // What a block leaves for its taking: the analysed values of its records (for the sink),
  // and, where the dates are kept by day position, the date of its first record when that is
  // not receptor 1's (its day's date then stands in an earlier block), and the date of its
  // last record of receptor 1.
  struct Slot {
    BlockBuffer bytes;
    std::vector<std::int32_t> values;
    std::vector<std::int32_t> day_years;  // for the sink: the year of each day row it opens
    bool first_needs_day = false;
    Date first;
    bool has_day = false;
    Date last_day;
  };
  std::vector<Slot> slot;
  slot.reserve(slots);
  for (std::size_t k = 0; k < slots; ++k) {
    slot.push_back(
        {BlockBuffer(static_cast<std::size_t>(block_records * layout.length)),
         std::vector<std::int32_t>(by_rows ? static_cast<std::size_t>(block_records) : 0),
         {},
         false,
         Date{},
         false,
         Date{}});
  }
  std::vector<std::vector<Move>> moves(blocks);
  // The moves kept at most: beyond them the file goes the usual way, which keeps them in less.
  const std::uint64_t move_limit = std::max<std::uint64_t>(1U << 16U, records / 8);
  std::atomic<std::uint64_t> moved{0};
  if (by_rows) rows->start(receptors, t.mdays);

  auto make = [&](std::size_t b, std::size_t k) {
    // What the loop reads, in locals: the stores into the tables cannot be taken to change
    // them, and they stay in registers.
    const PlainLineReader read = read_plain_line;
    const unsigned read_fields = converted;
    const unsigned kept_columns = columns;
    const int value_field = analysed;
    const bool day_dates = by_day;
    const bool to_sink = by_rows;
    const std::uint64_t length = layout.length;
    const bool crlf = length == kRecordWidth + 2;
    const std::int32_t n = receptors;
    const std::size_t days = mdays;
    const char* places = first_place.data();
    const ValueCode* xs = first_x.data();
    const ValueCode* ys = first_y.data();
    double* cells = in.analysed_values.data();
    const std::uint64_t i0 = b * block_records;
    const std::uint64_t i1 = std::min(records, i0 + block_records);
    Slot& out = slot[k];
    const char* bytes = out.bytes.read(source, layout.at + i0 * length,
                                       static_cast<std::size_t>((i1 - i0) * length));
    auto d = static_cast<std::size_t>(i0 / static_cast<std::uint64_t>(n));
    auto p = static_cast<std::int32_t>(i0 % static_cast<std::uint64_t>(n));
    const bool first_needs_day = day_dates && p != 0;
    bool has_day = false;
    std::int32_t first_year = 0;
    std::int32_t first_day = 0;
    std::int32_t day_year = 0;
    std::int32_t day_number = 0;
    PlainLine plain;
    PlainLine place;
    std::vector<Move>& moved_here = moves[b];
    std::int32_t* values = out.values.data();
    out.day_years.clear();
    for (std::uint64_t i = i0; i < i1; ++i) {
      const char* text = bytes;
      bytes += length;
      const bool ends = crlf ? text[kRecordWidth] == '\r' && text[kRecordWidth + 1] == '\n'
                             : text[kRecordWidth] == '\n';
      if (!ends || !read(text, read_fields, plain) || plain.recpt != p + 1) throw NotRegular{};
      if (i == 0) {
        in.first_day = plain.day;
        in.first_recpt = plain.recpt;
      }
      const std::size_t s = static_cast<std::size_t>(p) * days + d;
      if (!day_dates) {
        ValueCode code[kSlotFields];
        shared.codes(plain, kept_columns, code);
        t.store_record(s, shared.date(plain.year, plain.day), code);
      } else {
        // Year and day one by one, as the reader stored them, in scalars of their own: a
        // load of both at once would wait for the two stores to complete.
        const std::int32_t year = plain.year;
        const std::int32_t day = plain.day;
        if (i == i0) {
          first_year = year;
          first_day = day;
        }
        if (p == 0) {
          has_day = true;
          day_year = year;
          day_number = day;
          if (to_sink) out.day_years.push_back(year);
          t.store_day_date(d, shared.date(year, day));
        } else if (year != (has_day ? day_year : first_year) ||
                   day != (has_day ? day_number : first_day)) {
          throw NotRegular{};
        }
      }
      const auto pp = static_cast<std::size_t>(p);
      if (d > 0 && std::memcmp(text + kPlaceAt, places + pp * kPlaceWidth, kPlaceWidth) != 0) {
        read(text, kCoordinateFields, place);  // the same plain line
        const ValueCode x = shared.code(place, kFieldX);
        const ValueCode y = shared.code(place, kFieldY);
        if (x != xs[pp] || y != ys[pp]) {
          if (moved.fetch_add(1, std::memory_order_relaxed) >= move_limit) throw NotRegular{};
          moved_here.push_back({p, static_cast<std::int32_t>(d), x, y});
        }
      }
      if (to_sink) {
        // The sink takes plain values only: a -0.0 sends the file the usual way.
        if (negative_zero(plain, value_field)) throw NotRegular{};
        *values++ = plain.units[value_field];
      } else if (value_field >= 0) {
        cells[s] = plain_value(plain, value_field);
      }
      if (++p == n) {
        p = 0;
        ++d;
      }
    }
    out.first_needs_day = first_needs_day;
    out.first = {first_year, first_day};
    out.has_day = has_day;
    out.last_day = {day_year, day_number};
  };
  // In block order: the dates a block shares with the day rows before it, and the day rows
  // for the sink, each given once its last record is in.
  std::vector<std::int32_t> day_row(by_rows ? static_cast<std::size_t>(receptors) : 0);
  Date day_date;          // of receptor 1 on the day of the last block taken
  std::int32_t year = 0;  // of the day row being gathered
  auto take = [&](std::size_t b, std::size_t k) {
    const Slot& in_slot = slot[k];
    if (in_slot.first_needs_day && !(in_slot.first == day_date)) throw NotRegular{};
    if (in_slot.has_day) day_date = in_slot.last_day;
    if (!by_rows) return;
    const std::uint64_t i0 = b * block_records;
    const std::uint64_t i1 = std::min(records, i0 + block_records);
    const auto n = static_cast<std::size_t>(receptors);
    const std::int32_t* values = in_slot.values.data();
    const std::int32_t* years = in_slot.day_years.data();
    auto d = static_cast<std::size_t>(i0 / n);
    auto p = static_cast<std::size_t>(i0 % n);
    std::int32_t* row = day_row.data();
    for (std::uint64_t i = i0; i < i1; ++i) {
      if (p == 0) year = *years++;
      row[p] = *values++;
      if (++p == n) {
        rows->add_day(d++, year, day_row);
        p = 0;
      }
    }
  };
  parallel_in_order(threads, blocks, slots, make, take);

  // The receptors that move: from the first record that moves on, every record's
  // coordinates, in day order.
  std::vector<Move> all;
  for (const std::vector<Move>& m : moves) all.insert(all.end(), m.begin(), m.end());
  moves = {};
  std::stable_sort(all.begin(), all.end(), [](const Move& a, const Move& b) { return a.p < b.p; });
  for (std::size_t i = 0; i < all.size();) {
    const std::int32_t p = all[i].p;
    const auto pp = static_cast<std::size_t>(p);
    for (auto d = static_cast<std::size_t>(all[i].d); d < mdays; ++d) {
      const bool here = i < all.size() && all[i].p == p && static_cast<std::size_t>(all[i].d) == d;
      t.set_coordinates(p, t.first_slot(p) + d, here ? all[i].x : first_x[pp],
                        here ? all[i].y : first_y[pp]);
      if (here) ++i;
    }
  }
  in.rows_given = by_rows;
}

// The usual file in one pass: every record a plain line of one length, the receptors
// 1..nrecpt in turn, every receptor with the same number of days. Such a file's record count
// follows from its size and the length of its first record line, and with it every table
// position and every record's place in the file, so the records can be read at once and
// stored as they are read. Gives exactly what the counting and loading passes give; returns
// false, or throws NotRegular, where the file is not of that kind (the caller then reads it
// the usual way).
bool single_pass(const InputSource& source, LineSource& src, std::uint64_t size,
                 const std::string& name, const LoadPlan& plan, DayRowSink* rows, InputFile& in) {
  // A file with an end-of-file byte anywhere goes the usual way. The plain lines cannot hold
  // one, and the line source looks for it in the header's lines; its search of every buffer
  // is not needed.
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
  load_regular(source, RegularLayout{header_bytes, length, records}, name, in, plan, rows);
  in.lines_before_mark = 5 + static_cast<std::int64_t>(records);
  in.records_at = header_bytes;
  in.record_length = length;
  return true;
}

// Where the single pass hands the analysed values to the plan's sink day row by day row: in
// the day rows plan, which keeps no value column, so that the dates are kept by day position.
DayRowSink* day_row_sink(const LoadPlan& plan) {
  return plan.loading == Loading::kDayRows ? plan.rows : nullptr;
}

// The single pass where it takes the file; false otherwise, and after any failure: the two
// passes then read the file again and meet the same failure where it is one. The rows the
// sink took before the file proved not to be of the usual kind are discarded.
bool try_single_pass(InputSource& source, const std::string& name, const LoadPlan& plan,
                     InputFile& in) {
  DayRowSink* rows = day_row_sink(plan);
  // An input that is not a regular file (a FIFO) has no size to tell its layout, and cannot
  // be read at offsets: it goes the usual way, sequentially, before anything of it is read.
  if (source.size() == 0) return false;
  try {
    LineSource lines = source.lines();
    if (single_pass(source, lines, source.size(), name, plan, rows, in)) return true;
  } catch (const NotRegular&) {
  } catch (const FileLayerError&) {
  } catch (const std::bad_alloc&) {
  }
  if (rows != nullptr) rows->discard();
  return false;
}

// The counting pass met what only its sequential form reads as it must: an end-of-file
// byte 0x1A after the header, which ends the file wherever it stands.
struct SequentialOnly {};

// The line at p, of `length` bytes up to its LF (or the file's end), as the line source
// gives it: its CR bytes dropped and only its first kLineCap characters kept.
std::string_view kept_line(const char* p, std::size_t length, std::string& scratch) {
  std::size_t n = length;
  while (n > 0 && p[n - 1] == '\r') --n;
  const std::size_t window = std::min(n, kLineCap);
  if (std::memchr(p, '\r', window) == nullptr) return {p, window};
  scratch.clear();
  for (std::size_t i = 0; i < n && scratch.size() < kLineCap; ++i) {
    if (p[i] != '\r') scratch.push_back(p[i]);
  }
  return scratch;
}

// The file after its header, [body, end), cut into blocks of `block_bytes` for the passes
// that read it on several threads.
struct BlockCut {
  const InputSource& source;
  const std::string& name;
  std::uint64_t body;
  std::uint64_t end;
  std::uint64_t block_bytes;
  std::size_t blocks;
};

BlockCut cut_in_blocks(const InputSource& source, const std::string& name, std::uint64_t body,
                       unsigned threads) {
  const std::uint64_t end = source.size();
  const std::uint64_t bytes = end > body ? end - body : 0;
  const std::uint64_t block_bytes = std::clamp<std::uint64_t>(
      (bytes + threads * kBlocksPerThread - 1) / (threads * kBlocksPerThread), 1, kBlockBytes);
  return {source, name,        body,
          end,    block_bytes, static_cast<std::size_t>((bytes + block_bytes - 1) / block_bytes)};
}

// The lines that start in block b, each as the line source gives it, to fn in file order;
// the last one is read on past the block's end to its LF. `buf` and `scratch` are the
// caller's, kept from block to block. Throws SequentialOnly for an end-of-file byte among
// the lines, and the changed-file stop where the file ends sooner than its size.
template <class Fn>
void block_lines(const BlockCut& cut, std::size_t b, std::vector<char>& buf, std::string& scratch,
                 Fn&& fn) {
  const std::uint64_t lo = cut.body + b * cut.block_bytes;
  const std::uint64_t hi = std::min(cut.end, lo + cut.block_bytes);
  // From the byte before the block, which tells whether a line starts at its first.
  const std::uint64_t from = b == 0 ? lo : lo - 1;
  buf.resize(static_cast<std::size_t>(hi - from));
  if (cut.source.read_into(from, buf.data(), buf.size()) != buf.size()) {
    throw changed_file(cut.name);
  }
  std::size_t pos = 0;
  if (b > 0) {
    const void* lf = std::memchr(buf.data(), '\n', buf.size());
    if (lf == nullptr) return;  // no line starts here
    pos = static_cast<std::size_t>(static_cast<const char*>(lf) - buf.data()) + 1;
  }
  const auto starts_end = static_cast<std::size_t>(hi - from);  // lines start before
  while (pos < starts_end) {
    // The line's LF, reading on past the block where the line goes on.
    std::size_t stop = pos;
    for (;;) {
      const void* lf = std::memchr(buf.data() + stop, '\n', buf.size() - stop);
      if (lf != nullptr) {
        stop = static_cast<std::size_t>(static_cast<const char*>(lf) - buf.data());
        break;
      }
      stop = buf.size();
      const std::uint64_t at = from + buf.size();
      if (at >= cut.end) break;
      const auto more = static_cast<std::size_t>(std::min<std::uint64_t>(cut.end - at, 1U << 16U));
      buf.resize(buf.size() + more);
      if (cut.source.read_into(at, buf.data() + stop, more) != more) throw changed_file(cut.name);
    }
    const char* p = buf.data() + pos;
    const std::size_t length = stop - pos;
    if (std::memchr(p, 0x1A, length) != nullptr) throw SequentialOnly{};
    const bool ended = stop < buf.size();
    pos = stop + (ended ? 1 : 0);
    // The file's last bytes without an LF make a line where they hold more than CR bytes.
    if (!ended && std::find_if(p, p + length, [](char c) { return c != '\r'; }) == p + length) {
      return;
    }
    fn(kept_line(p, length, scratch));
  }
}

// What the counting pass finds in one block of the file's lines, with line numbers within
// the block, for the block's place among the others to settle.
struct CountBlock {
  std::vector<char> bytes;  // the block's lines as read
  std::int64_t lines = 0;
  std::vector<std::int32_t> numbers;  // the receptor number of each line within 1..nrecpt
  BlockWarnings warnings;             // the year columns
  std::int64_t blank_lines = 0;
  std::vector<std::int64_t> first_blank_lines;
  std::int64_t outside = 0;  // records outside the tables, the blank lines among them
  std::int64_t outside_low = 0;
  std::int64_t outside_high = 0;
  // The blank lines after the block's last line that is not blank, and the first of them;
  // whether the block has a line that is not blank at all.
  std::int64_t trailing_blank_lines = 0;
  std::int64_t first_trailing_blank = 0;
  bool not_blank = false;
  std::size_t last_length = 0;
};

// The counting pass on the plan's threads, for a regular file without an end-of-file byte
// after its header; the same results as count_pass. The file after the header is cut into
// blocks of bytes; a block's lines are those that start in it, the last one read on past
// the block's end to its LF. The blocks are counted at once and taken in file order, where
// their line numbers, warnings, blank lines and counts join those before them. Throws
// SequentialOnly where an end-of-file byte stands among the lines.
void count_in_blocks(const InputSource& source, LineSource& src, const std::string& name,
                     InputFile& in, SlotPlan& slots, bool ends_open, unsigned threads) {
  src.leave_mark_to_caller();
  read_header(src, name, in.count_warnings, in.header);
  if (src.mark_in_lines()) throw SequentialOnly{};
  const auto range = static_cast<std::size_t>(in.header.nrecpt > 0 ? in.header.nrecpt : 0);
  const BlockCut cut = cut_in_blocks(source, name, src.position(), threads);
  const std::size_t blocks = cut.blocks;
  const std::size_t slots_n = std::min<std::size_t>(blocks, 2 * static_cast<std::size_t>(threads));
  std::vector<CountBlock> slot(slots_n);

  auto make = [&](std::size_t b, std::size_t k) {
    CountBlock& out = slot[k];
    out.lines = 0;
    out.numbers.clear();
    out.warnings.clear();
    out.blank_lines = 0;
    out.first_blank_lines.clear();
    out.outside = 0;
    out.trailing_blank_lines = 0;
    out.first_trailing_blank = 0;
    out.not_blank = false;
    out.last_length = 0;
    std::string scratch;
    const FieldReader year_reader(&out.warnings);
    const FieldReader silent(nullptr);
    block_lines(cut, b, out.bytes, scratch, [&](std::string_view line) {
      const std::int64_t n = ++out.lines;
      year_reader.integer(line, n, kYear);
      const std::int64_t r = silent.integer(line, n, kRecpt);
      if (r >= 1 && static_cast<std::uint64_t>(r) <= range) {
        out.numbers.push_back(static_cast<std::int32_t>(r));
        out.trailing_blank_lines = 0;
        out.not_blank = true;
      } else if (blank_line(line)) {
        if (out.first_blank_lines.size() < kNamedBlankLines) out.first_blank_lines.push_back(n);
        ++out.blank_lines;
        ++out.outside;
        if (out.trailing_blank_lines++ == 0) out.first_trailing_blank = n;
      } else {
        out.trailing_blank_lines = 0;
        out.not_blank = true;
        const bool first = out.outside == out.blank_lines;
        out.outside_low = first ? r : std::min(out.outside_low, r);
        out.outside_high = first ? r : std::max(out.outside_high, r);
        ++out.outside;
      }
      out.last_length = line.size();
    });
  };
  std::vector<std::uint32_t> per_number(range + 1, 0);
  std::int64_t count = 0;
  std::size_t last_length = 0;
  auto take = [&](std::size_t, std::size_t k) {
    const CountBlock& c = slot[k];
    if (c.lines == 0) return;
    const std::int64_t before = 5 + count;
    count += c.lines;
    if (count > INT32_MAX) {
      throw FileLayerError(name + ": more than " + std::to_string(INT32_MAX) +
                           " records, too many to count");
    }
    c.warnings.give(name, before, in.count_warnings);
    for (const std::int32_t r : c.numbers) ++per_number[static_cast<std::size_t>(r)];
    for (const std::int64_t line : c.first_blank_lines) {
      if (in.first_blank_lines.size() < kNamedBlankLines)
        in.first_blank_lines.push_back(before + line);
    }
    if (c.outside > c.blank_lines) {
      const bool first = in.tables.outside == in.blank_lines;
      in.outside_low = first ? c.outside_low : std::min(in.outside_low, c.outside_low);
      in.outside_high = first ? c.outside_high : std::max(in.outside_high, c.outside_high);
    }
    in.blank_lines += c.blank_lines;
    in.tables.outside += c.outside;
    if (c.not_blank) in.trailing_blank_lines = 0;
    if (c.trailing_blank_lines > 0) {
      if (in.trailing_blank_lines == 0) in.first_trailing_blank = before + c.first_trailing_blank;
      in.trailing_blank_lines += c.trailing_blank_lines;
    }
    last_length = c.last_length;
  };
  parallel_in_order(threads, blocks, slots_n, make, take);
  slot = {};
  if (count > 0 && ends_open && last_length < kRecordWidth) {
    in.short_last_line = 5 + count;
    in.short_last_length = last_length;
  }
  in.maxrec = static_cast<std::int32_t>(count);
  in.lines_before_mark = 5 + count;
  in.tables.assign_positions(per_number, slots.position);
  slots.next_slot = std::move(per_number);
}

// What the loading finds in one block of lines: its records as read, their values kept
// beside the tables, and the warnings, with line numbers within the block.
struct LoadBlock {
  std::vector<char> bytes;
  std::vector<ParsedRecord> records;
  std::vector<OtherValue> others;
  BlockWarnings warnings;
};

// A record as the loading in blocks holds it until it is stored takes some 64 bytes: a file
// of short lines (blank ones) is read in blocks of fewer bytes, so that a block of its
// records needs about the room of a block of the usual lines.
constexpr std::uint64_t kParsedBytes = sizeof(ParsedRecord);

// The loading pass on the plan's threads, where the counting ran in blocks: the same results
// as load_pass. The blocks' lines are read at once and taken in file order, where each
// record is stored by store_parsed as the sequential pass stores it.
void load_in_blocks(const InputSource& source, LineSource& src, const std::string& name,
                    InputFile& in, const LoadPlan& plan, SlotPlan& slots, unsigned threads) {
  src.leave_mark_to_caller();
  InputHeader again;
  read_header(src, name, in.load_warnings, again);
  // The counting found no end-of-file byte: one now is another version of the file.
  if (src.mark_in_lines()) throw changed_file(name);
  const unsigned columns = kept_columns(plan, in.tables);
  reserve_storage(name, plan, columns, in);
  const LoadFields lf = load_fields(plan, columns, slots.next_slot.size() - 1);
  BlockCut cut = cut_in_blocks(source, name, src.position(), threads);
  const std::uint64_t bytes = cut.end > cut.body ? cut.end - cut.body : 0;
  const std::uint64_t line_bytes = bytes / static_cast<std::uint64_t>(std::max(in.maxrec, 1));
  if (line_bytes < kParsedBytes) {
    cut.block_bytes = std::max<std::uint64_t>(
        1, std::min(cut.block_bytes,
                    kBlockBytes * std::max<std::uint64_t>(line_bytes, 1) / kParsedBytes));
    cut.blocks = static_cast<std::size_t>((bytes + cut.block_bytes - 1) / cut.block_bytes);
  }
  const std::size_t slots_n =
      std::min<std::size_t>(cut.blocks, 2 * static_cast<std::size_t>(threads));
  std::vector<LoadBlock> slot(slots_n);
  auto make = [&](std::size_t b, std::size_t k) {
    LoadBlock& out = slot[k];
    out.records.clear();
    out.others.clear();
    out.warnings.clear();
    const FieldReader reader(&out.warnings);
    std::string scratch;
    PlainLine plain;
    std::int64_t n = 0;
    block_lines(cut, b, out.bytes, scratch, [&](std::string_view line) {
      ++n;
      const bool fast =
          line.size() >= kRecordWidth && lf.read_plain_line(line.data(), lf.converted, plain);
      out.records.emplace_back();
      parse_record(line, n, fast, plain, reader, lf, out.records.back(), out.others);
    });
  };
  std::int64_t i = 0;  // records stored
  auto take = [&](std::size_t, std::size_t k) {
    const LoadBlock& c = slot[k];
    if (i + static_cast<std::int64_t>(c.records.size()) > in.maxrec) throw changed_file(name);
    c.warnings.give(name, 5 + i, in.load_warnings);
    const OtherValue* others = c.others.data();
    for (const ParsedRecord& rec : c.records) {
      store_parsed(rec, others, i++, name, in, lf, slots);
      others += rec.others;
    }
  };
  try {
    parallel_in_order(threads, cut.blocks, slots_n, make, take);
  } catch (const SequentialOnly&) {
    throw changed_file(name);
  }
  if (i != in.maxrec) throw changed_file(name);
  slots = {};
  fill_unfilled_cells(in, lf);
}

}  // namespace

namespace {

const LoadPlan& checked(const LoadPlan& plan) {
  if (plan.loading == Loading::kDayRows && (plan.columns != 0 || plan.rows == nullptr)) {
    throw std::invalid_argument("the day rows plan keeps no value column and needs its sink");
  }
  return plan;
}

}  // namespace

InputReader::InputReader(std::string path, LoadPlan plan)
    : InputReader(path, plan, [path] { return open_input_file(path); }) {}

InputReader::InputReader(std::string name, LoadPlan plan, OpenSource open)
    : name_(std::move(name)), plan_(checked(plan)), open_(std::move(open)) {}

InputFile& InputReader::count() {
  SlotPlan slots;
  {
    const std::unique_ptr<InputSource> src = open_();
    stamp_ = src->stamp();
    one_pass_ = try_single_pass(*src, name_, plan_, in_);
    src->expect(stamp_, name_);
  }
  if (!one_pass_) {
    // On the plan's threads where the input is a file of some size; an end-of-file byte
    // after the header, or buffers that cannot be had, send it to the sequential counting.
    bool counted = false;
    if (plan_.threads > 1) {
      in_ = InputFile{};
      slots = {};
      const std::unique_ptr<InputSource> src = open_();
      src->expect(stamp_, name_);
      if (src->size() > 0) {
        try {
          LineSource lines = src->lines();
          count_in_blocks(*src, lines, name_, in_, slots, src->ends_open(),
                          std::min(plan_.threads, kMostThreads));
          counted = true;
          in_blocks_ = true;
        } catch (const SequentialOnly&) {
        } catch (const std::bad_alloc&) {
          // The blocks' buffers could not be had: the sequential counting needs fewer.
        }
      }
      src->expect(stamp_, name_);
    }
    if (!counted) {
      in_ = InputFile{};
      slots = {};
      const std::unique_ptr<InputSource> src = open_();
      src->expect(stamp_, name_);
      LineSource lines = src->lines();
      count_pass(lines, name_, in_, slots, src->ends_open());
      src->expect(stamp_, name_);
    }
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
  if (in_blocks_) {
    load_in_blocks(*src, lines, name_, in_, plan_, slots, std::min(plan_.threads, kMostThreads));
  } else {
    load_pass(lines, name_, in_, plan_, slots);
  }
  src->expect(stamp_, name_);
  loaded_ = true;
  return in_;
}

}  // namespace dv98
