#include "input/record_values.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "base/errors.h"
#include "format/line_source.h"
#include "format/text_read.h"
#include "input/record_layout.h"

namespace dv98 {
namespace {

std::string_view field_text(std::string_view line, const FieldLayout& f) {
  const auto start = static_cast<std::size_t>(f.first - 1);
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(f.width));
}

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

// Reads `n` bytes at `offset`, or fewer at the end.
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t n)>;

[[noreturn]] void changed(const std::string& name) {
  throw FileLayerError(name + ": the file changed while it was being read");
}

std::vector<RecordValues> find_records(const std::string& name, const InputFile& in,
                                       std::span<const CellAt> cells, const ReadAt& read_at,
                                       const std::function<LineSource()>& lines) {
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
  if (in.record_length > 0) {
    // The usual file: receptor position p is receptor number p + 1, and the record of day
    // position d is line d * receptors + p after the header.
    const auto receptors = static_cast<std::uint64_t>(t.maxrecpt);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::uint64_t index = static_cast<std::uint64_t>(cells[i].day_pos) * receptors +
                                  static_cast<std::uint64_t>(cells[i].pos);
      const std::string line = read_at(in.records_at + index * in.record_length, kRecordWidth);
      if (line.size() != kRecordWidth) changed(name);
      out[i] = parse(line);
    }
  } else {
    // Any other file: the d-th record (from 0) of a receptor number is its cell of day
    // position d. Only the receptor field of each line is read, and only up to the last
    // record asked for.
    std::vector<std::uint32_t> seen(static_cast<std::size_t>(std::max(in.header.nrecpt, 0)) + 1, 0);
    std::size_t left = cells.size();
    std::vector<bool> done(cells.size(), false);
    LineSource src = lines();
    std::string_view line;
    for (int i = 0; i < 5; ++i) {
      if (!src.next(line)) changed(name);
    }
    while (left > 0 && src.next(line)) {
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
    if (left > 0) changed(name);
  }
  // The record must still be the one the tables hold.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const ReceptorCells c = t.receptor(cells[i].pos);
    const Date d = c.date(cells[i].day_pos);
    if (out[i].recpt != c.number() || out[i].date.year != d.year || out[i].date.day != d.day) {
      changed(name);
    }
  }
  return out;
}

}  // namespace

std::vector<RecordValues> record_values(const std::string& path, const InputFile& in,
                                        std::span<const CellAt> cells) {
  int fd = -1;
  auto open = [&]() {
    if (fd >= 0) return;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      throw FileLayerError(path + ": cannot open the input file: " + std::strerror(errno));
    }
  };
  auto fail = [&]() {
    throw FileLayerError(path + ": cannot read the input file: " + std::strerror(errno));
  };
  struct Closer {
    int& fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};
  const ReadAt read_at = [&](std::uint64_t offset, std::size_t n) {
    open();
    std::string s(n, '\0');
    std::size_t got = 0;
    while (got < n) {
      const ssize_t k = ::pread(fd, s.data() + got, n - got, static_cast<off_t>(offset + got));
      if (k < 0 && errno == EINTR) continue;
      if (k < 0) fail();
      if (k == 0) break;
      got += static_cast<std::size_t>(k);
    }
    s.resize(got);
    return s;
  };
  const auto lines = [&]() {
    open();
    return LineSource(
        [&](char* buf, std::size_t n) -> std::size_t {
          for (;;) {
            const ssize_t got = ::read(fd, buf, n);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) fail();
          }
        },
        128);
  };
  return find_records(path, in, cells, read_at, lines);
}

std::vector<RecordValues> record_values_of_text(const std::string& text, const std::string& name,
                                                const InputFile& in,
                                                std::span<const CellAt> cells) {
  std::size_t pos = 0;
  const ReadAt read_at = [&](std::uint64_t offset, std::size_t n) {
    if (offset >= text.size()) return std::string();
    return text.substr(static_cast<std::size_t>(offset), n);
  };
  const auto lines = [&]() {
    pos = 0;
    return LineSource(
        [&](char* buf, std::size_t n) -> std::size_t {
          const std::size_t k = std::min(n, text.size() - pos);
          std::memcpy(buf, text.data() + pos, k);
          pos += k;
          return k;
        },
        128, 4096);
  };
  return find_records(name, in, cells, read_at, lines);
}

}  // namespace dv98
