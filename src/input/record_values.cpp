// The values of chosen records read back from the input after the statistics. The records
// are read as the loading read them (an invalid character as the digit 0), so that the page
// shows the values the run analysed.
#include "input/record_values.h"

#include <algorithm>
#include <memory>

#include "base/errors.h"
#include "format/line_source.h"
#include "format/text_read.h"
#include "input/input_source.h"
#include "input/record_layout.h"

namespace dv98 {
namespace {

std::int64_t int_field(std::string_view line, RecordField k) {
  return read_int_text(field_text(line, kRecordLayout[k]));
}

// A record line's date, receptor and values, read as the loading reads them (invalid
// characters as the digit 0; their warnings were given then).
RecordValues parse(std::string_view line) {
  RecordValues r;
  r.date.year = static_cast<std::int32_t>(int_field(line, kYear));
  r.date.day = static_cast<std::int32_t>(int_field(line, kDay));
  r.recpt = static_cast<std::int32_t>(int_field(line, kReceptor));
  for (int k = 0; k < kValueColumns; ++k) {
    const FieldLayout& f = kRecordLayout[kFirstValue + k];
    r.values[static_cast<std::size_t>(k)] = read_real_text(field_text(line, f), f.decimals);
  }
  return r;
}

}  // namespace

std::vector<RecordValues> record_values(const std::string& path, const InputFile& in,
                                        std::span<const CellAt> cells, const FileStamp& stamp) {
  const Tables& t = in.tables;
  std::vector<RecordValues> out(cells.size());
  if (t.has_all_columns() && t.size() > 0) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const ReceptorCells c = t.receptor(cells[i].pos);
      ValueCode codes[kValueColumns];
      c.codes(cells[i].day_pos, codes);
      out[i].date = c.date(cells[i].day_pos);
      out[i].recpt = c.number();
      for (std::size_t k = 0; k < kValueColumns; ++k) out[i].values[k] = c.decode(codes[k], 6);
    }
    return out;
  }
  // The tables do not hold them: the file is read again.
  const std::unique_ptr<InputSource> src = open_input_file(path);
  src->expect(stamp, path);
  if (in.record_length > 0) {
    // The usual file: receptor position p is receptor number p + 1, and the record of day
    // position d is line d * receptors + p after the header.
    const auto receptors = static_cast<std::uint64_t>(t.maxrecpt);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::uint64_t index = static_cast<std::uint64_t>(cells[i].day_pos) * receptors +
                                  static_cast<std::uint64_t>(cells[i].pos);
      const std::string line = src->read_at(in.records_at + index * in.record_length, kRecordWidth);
      if (line.size() != kRecordWidth) throw changed_file(path);
      out[i] = parse(line);
    }
  } else {
    // Any other file: the d-th record (from 0) of a receptor number is its cell of day
    // position d. Only the receptor field of each line is read, and only up to the last
    // record asked for.
    std::vector<std::uint32_t> seen(static_cast<std::size_t>(std::max(in.header.nrecpt, 0)) + 1, 0);
    std::size_t left = cells.size();
    std::vector<bool> done(cells.size(), false);
    LineSource lines = src->lines();
    std::string_view line;
    for (int i = 0; i < 5; ++i) {
      if (!lines.next(line)) throw changed_file(path);
    }
    while (left > 0 && lines.next(line)) {
      const std::int64_t r = int_field(line, kReceptor);
      if (r < 1 || static_cast<std::size_t>(r) >= seen.size()) continue;
      const std::uint32_t d = seen[static_cast<std::size_t>(r)]++;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (done[i] || t.recpt(cells[i].pos) != r ||
            static_cast<std::uint32_t>(cells[i].day_pos) != d) {
          continue;
        }
        out[i] = parse(line);
        done[i] = true;
        --left;
      }
    }
    if (left > 0) throw changed_file(path);
  }
  src->expect(stamp, path);
  // The record must still be the one the tables hold.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const ReceptorCells c = t.receptor(cells[i].pos);
    const Date d = c.date(cells[i].day_pos);
    if (out[i].recpt != c.number() || out[i].date.year != d.year || out[i].date.day != d.day) {
      throw changed_file(path);
    }
  }
  return out;
}

}  // namespace dv98
