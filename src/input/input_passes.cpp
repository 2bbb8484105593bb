// What the passes over the input share (input_passes.h): the header's reading, the messages
// of invalid characters, the tables' storage, and a record line's reading and storing.
#include "input/input_passes.h"

#include <algorithm>
#include <new>

#include "base/big_array.h"
#include "base/errors.h"

namespace dv98::input_passes {
namespace {

// Cuts a longer line to 80 characters and pads a shorter one with blanks, so an empty header line
// gives 80 blanks.
std::string header_text(std::string_view line) {
  std::string s(line.substr(0, 80));
  s.resize(80, ' ');
  return s;
}

}  // namespace

// The offset counts from 0 within the field and f.first from 1 within the line: offset 2 in a
// field starting at column 9 is column 11.
std::string invalid_character(const std::string& name, std::int64_t line_no, const FieldLayout& f,
                              std::size_t offset, unsigned char c) {
  const int col = f.first + static_cast<int>(offset);
  return name + ": line " + std::to_string(line_no) + ", column " + std::to_string(col) + " (" +
         f.name + ", columns " + std::to_string(f.first) + "-" +
         std::to_string(f.first + f.width - 1) + "): invalid character " + describe_byte(c) +
         ", read as the digit 0";
}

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

// The trailing run grows with each blank line and goes back to 0 at a line that is not blank, so
// lines must come in file order.
void RecordTally::left_out(std::string_view text, std::int64_t n, std::int64_t r) {
  if (blank_line(text)) {
    if (first_blank_lines.size() < kNamedBlankLines) first_blank_lines.push_back(n);
    ++blank_lines;
    if (trailing_blank_lines++ == 0) first_trailing_blank = n;
  } else {
    trailing_blank_lines = 0;
    not_blank = true;
    // Equal counts mean that no line so far held a number, so the bounds are still unset and r
    // starts both. The test must come before outside is raised.
    const bool first = outside == blank_lines;
    outside_low = first ? r : std::min(outside_low, r);
    outside_high = first ? r : std::max(outside_high, r);
  }
  ++outside;
}

void RecordTally::join(const RecordTally& later, std::int64_t before) {
  lines += later.lines;
  for (const std::int64_t n : later.first_blank_lines) {
    if (first_blank_lines.size() < kNamedBlankLines) first_blank_lines.push_back(before + n);
  }
  // Where the later tally left out nothing but blank lines, its bounds hold no number and must not
  // enter the minimum. This stands before the two counts are added, since `first` compares their
  // old values.
  if (later.outside > later.blank_lines) {
    const bool first = outside == blank_lines;
    outside_low = first ? later.outside_low : std::min(outside_low, later.outside_low);
    outside_high = first ? later.outside_high : std::max(outside_high, later.outside_high);
  }
  blank_lines += later.blank_lines;
  outside += later.outside;
  // A line that is not blank in the later part ends the run carried so far. Without one the runs
  // add up: 2 blank lines followed by a part of 3 blank lines make 5, and the first keeps its line
  // number.
  if (later.not_blank) {
    trailing_blank_lines = 0;
    not_blank = true;
  }
  if (later.trailing_blank_lines > 0) {
    if (trailing_blank_lines == 0) first_trailing_blank = before + later.first_trailing_blank;
    trailing_blank_lines += later.trailing_blank_lines;
  }
  if (later.lines > 0) last_length = later.last_length;
}

void RecordTally::give(InputFile& in) const {
  in.blank_lines = blank_lines;
  in.first_blank_lines = first_blank_lines;
  in.trailing_blank_lines = trailing_blank_lines;
  in.first_trailing_blank = first_trailing_blank;
  in.outside_low = outside_low;
  in.outside_high = outside_high;
  in.tables.outside = outside;
}

// per_number arrives as record counts by receptor number. The positions must be assigned from it
// before it is moved into next_slot, from which store_parsed draws its slots.
void finish_count(InputFile& in, SlotPlan& slots, std::vector<std::uint32_t>&& per_number,
                  const RecordTally& tally, std::int64_t last_line, bool ends_open) {
  tally.give(in);
  if (tally.lines > 0 && ends_open && tally.last_length < kRecordWidth) {
    in.short_last_line = last_line;
    in.short_last_length = tally.last_length;
  }
  // The narrowing relies on check_record_count having passed this total.
  in.maxrec = static_cast<std::int32_t>(tally.lines);
  in.tables.assign_positions(per_number, slots.position);
  slots.next_slot = std::move(per_number);
}

void check_record_count(const std::string& name, std::int64_t count) {
  if (count > INT32_MAX) {
    throw FileLayerError(name + ": more than " + std::to_string(INT32_MAX) +
                         " records, too many to count");
  }
}

// Needs the counts of the counting pass. One receptor with more records than mdays is enough:
// columns 0 with analysed 3 then gives 4, the bit of column 3.
unsigned kept_columns(const LoadPlan& plan, const Tables& t) {
  bool beyond = false;
  for (std::int32_t p = 0; plan.every_record && !beyond && p < t.maxrecpt; ++p) {
    beyond = t.count(p) > t.mdays;
  }
  return beyond && plan.analysed > 0 ? plan.columns | field_bit(plan.analysed - 1) : plan.columns;
}

void reserve_storage(const std::string& name, const LoadPlan& plan, unsigned columns, InputFile& in,
                     bool dates_by_day, bool by_rows) {
  Tables& t = in.tables;
  try {
    t.allocate_slots(columns, dates_by_day);
    if (plan.analysed > 0 && !by_rows) {
      resize_large(in.analysed_values,
                   static_cast<std::size_t>(t.maxrecpt) * static_cast<std::size_t>(t.mdays));
    }
  } catch (const std::bad_alloc&) {
    // Lets go of the tables first, as building the message takes memory too.
    t = Tables{};
    throw FileLayerError(name + ": not enough memory to store the " + std::to_string(in.maxrec) +
                         " records");
  }
}

// The analysed column becomes an index from 0, with -1 for none. It is converted even when it is
// not kept, since parse_record takes its value from the converted line.
LoadFields load_fields(const LoadPlan& plan, unsigned columns, std::size_t range) {
  const int analysed = plan.analysed - 1;
  return {columns, analysed,
          kCoordinateFields | columns | (analysed >= 0 ? field_bit(analysed) : 0U), range,
          plain_line_reader()};
}

// Writes only to the caller's record, list and warnings, not to the tables, so blocks can be
// parsed at the same time and stored later in file order.
void parse_record(std::string_view line, std::int64_t n, bool fast, const PlainLine& plain,
                  const FieldReader& reader, const LoadFields& fields, ParsedRecord& out,
                  std::vector<OtherValue>& others) {
  out.year = fast ? plain.year : static_cast<std::int32_t>(reader.integer(line, n, kYear));
  out.day = fast ? plain.day : static_cast<std::int32_t>(reader.integer(line, n, kDay));
  out.r = fast ? plain.recpt : reader.integer(line, n, kRecpt);
  out.others = 0;
  const bool kept = out.r >= 1 && static_cast<std::uint64_t>(out.r) <= fields.range;
  // A field is stored only for a kept record, and a value only in a kept column.
  const unsigned stored = kept ? fields.columns | kCoordinateFields : 0U;
  const int analysed = fields.analysed;
  auto other = [&](int k, double v) {
    others.emplace_back(k, v);
    ++out.others;
  };
  if (fast) {
    std::copy(plain.units, plain.units + kSlotFields, out.code);
    // An integer count cannot hold the sign of -0.0, so such a field goes to the list of others.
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
    // whole_field must be tested first, because point_field_units gets a bare pointer without the
    // line's length. With six decimals, 12.345678 becomes the count 12345678.
    const bool common =
        whole_field(line, f) &&
        (f.decimals == 6 ? point_field_units<10, 6>(line.data() + f.first - 1, count, negative)
                         : point_field_units<10, 3>(line.data() + f.first - 1, count, negative));
    if (common && !(count == 0 && negative)) {
      out.code[k] = static_cast<std::int32_t>(count);  // at most nine digits
      // The double itself is needed only for the analysed cells.
      if (k == analysed) out.analysed = plain_code_value(count, f.decimals);
    } else {
      // Read before the test for stored fields, so that invalid characters are reported also in
      // columns that are not kept and in records out of range.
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

// Must be called in file order, with `others` at this record's own entries; the caller moves it on
// by rec.others.
void store_parsed(const ParsedRecord& rec, const OtherValue* others, std::int64_t i,
                  const std::string& name, InputFile& in, const LoadFields& fields,
                  SlotPlan& slots) {
  Tables& t = in.tables;
  // Taken before the range check, so the file's first record counts here even when the tables
  // leave it out.
  if (i == 0) {
    in.first_day = rec.day;
    in.first_recpt = rec.r;
  }
  if (rec.r < 1 || static_cast<std::uint64_t>(rec.r) > fields.range) return;
  // Records of one receptor take slots in a row: from first slot 730, its third record goes to
  // 732.
  const std::size_t s = slots.next_slot[static_cast<std::size_t>(rec.r)]++;
  if (s >= t.size()) throw changed_file(name);
  ValueCode code[kSlotFields];
  std::copy(rec.code, rec.code + kSlotFields, code);
  // These fields have no usable code in rec yet; the tables encode them here, in the ordered step.
  for (int j = 0; j < rec.others; ++j) {
    const int k = others[j].first;
    code[k] = t.encode(others[j].second, slot_field_layout(k).decimals);
  }
  t.store_record(s, t.encode_date(rec.year, rec.day), code);
  const std::int32_t p = slots.position[static_cast<std::size_t>(rec.r)];
  t.set_coordinates(p, s, code[kFieldX], code[kFieldY]);
  const auto mdays = static_cast<std::size_t>(t.mdays);
  const std::size_t d = s - t.first_slot(p);
  // A record past mdays has no cell, and writing it would run into the next receptor's row. With
  // mdays 365, position 2 and d 4 give cell 734.
  if (fields.analysed >= 0 && d < mdays) {
    in.analysed_values[static_cast<std::size_t>(p) * mdays + d] = rec.analysed;
  }
}

// Runs after the last record is stored. A receptor with 360 records of 365 days gets zeros in its
// last 5 cells; the minimum keeps the start within the row when it has more than mdays.
void fill_unfilled_cells(InputFile& in, const LoadFields& fields) {
  if (fields.analysed < 0) return;
  const Tables& t = in.tables;
  const auto mdays = static_cast<std::size_t>(t.mdays);
  for (std::int32_t p = 0; p < t.maxrecpt; ++p) {
    double* row = in.analysed_values.data() + static_cast<std::size_t>(p) * mdays;
    std::fill(row + std::min<std::size_t>(static_cast<std::size_t>(t.count(p)), mdays), row + mdays,
              0.0);
  }
}

}  // namespace dv98::input_passes
