#include "input/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "format/errors.h"
#include "format/line_source.h"
#include "format/plain_fields.h"
#include "format/text_read.h"

namespace dv98 {
namespace {

// Lines are read up to column 128: no field of the file reaches further.
constexpr std::size_t kLineCap = 128;

struct FieldSpec {
  int first;  // 1-based first column
  int width;
  const char* name;
};

constexpr FieldSpec kYear{1, 4, "year"};
constexpr FieldSpec kDay{5, 6, "day number"};
constexpr FieldSpec kRecpt{14, 8, "receptor number"};
constexpr FieldSpec kX{23, 10, "x coordinate"};
constexpr FieldSpec kY{33, 10, "y coordinate"};
constexpr const char* kValueNames[kValueColumns] = {"total", "SO4", "NO3", "OC",
                                                     "EC",    "PMC", "PMF"};

std::string_view field_text(std::string_view line, int first, int width) {
  const auto start = static_cast<std::size_t>(first - 1);
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(width));
}

std::string header_text(std::string_view line) {
  std::string s(line.substr(0, 80));
  s.resize(80, ' ');
  return s;
}

class Reader {
 public:
  Reader(InputFile& out, std::string name) : out_(out), name_(std::move(name)) {}

  std::string message(std::int64_t line, int first, int width, const char* field,
                      unsigned char c, std::size_t offset) const {
    const int col = first + static_cast<int>(offset);
    return name_ + ": line " + std::to_string(line) + ", column " + std::to_string(col) +
           " (" + field + ", columns " + std::to_string(first) + "-" +
           std::to_string(first + width - 1) + "): invalid character " + describe_byte(c) +
           ", read as the digit 0";
  }

  std::int64_t int_field(std::string_view line, std::int64_t line_no, const FieldSpec& f,
                         bool counted_twice) {
    const std::string_view t = field_text(line, f.first, f.width);
    return read_int_text(t, [&](std::size_t off, unsigned char c) {
      std::string m = message(line_no, f.first, f.width, f.name, c, off);
      if (counted_twice) out_.count_warnings.add(m);
      out_.load_warnings.add(std::move(m));
    });
  }

  double real_field(std::string_view line, std::int64_t line_no, int first, int width, int d,
                    const char* name) {
    const std::string_view t = field_text(line, first, width);
    return read_real_text(t, d, [&](std::size_t off, unsigned char c) {
      out_.load_warnings.add(message(line_no, first, width, name, c, off));
    });
  }

  void reserve(std::size_t n) {
    Records& r = out_.records;
    r.year.reserve(n);
    r.day.reserve(n);
    r.recpt.reserve(n);
    r.x.reserve(n);
    r.y.reserve(n);
    for (auto& v : r.value) v.reserve(n);
  }

  std::int64_t int_at(std::string_view line, std::int64_t line_no, const FieldSpec& f,
                      bool counted_twice) {
    std::int64_t v = 0;
    if (line.size() >= static_cast<std::size_t>(f.first - 1 + f.width) &&
        plain_int_field(line.data() + f.first - 1, static_cast<std::size_t>(f.width), v)) {
      return v;
    }
    return int_field(line, line_no, f, counted_twice);
  }

  double real_at(std::string_view line, std::int64_t line_no, int first, int width, int d,
                 const char* name) {
    double v = 0.0;
    if (line.size() >= static_cast<std::size_t>(first - 1 + width) &&
        plain_real_field(line.data() + first - 1, static_cast<std::size_t>(width), d, v)) {
      return v;
    }
    return real_field(line, line_no, first, width, d, name);
  }

  void record(std::string_view line, std::int64_t line_no) {
    const auto year = static_cast<std::int32_t>(int_at(line, line_no, kYear, true));
    if (out_.storage_failed) return;
    Records& r = out_.records;
    const auto day = static_cast<std::int32_t>(int_at(line, line_no, kDay, false));
    const auto recpt = static_cast<std::int32_t>(int_at(line, line_no, kRecpt, false));
    const double x = real_at(line, line_no, kX.first, kX.width, 3, kX.name);
    const double y = real_at(line, line_no, kY.first, kY.width, 3, kY.name);
    double v[kValueColumns];
    for (int k = 0; k < kValueColumns; ++k) {
      v[k] = real_at(line, line_no, 48 + 10 * k, 10, 6, kValueNames[k]);
    }
    try {
      r.year.push_back(year);
      r.day.push_back(day);
      r.recpt.push_back(recpt);
      r.x.push_back(x);
      r.y.push_back(y);
      for (int k = 0; k < kValueColumns; ++k) r.value[static_cast<std::size_t>(k)].push_back(v[k]);
    } catch (const std::bad_alloc&) {
      fail_storage();
    }
  }

  void fail_storage() {
    out_.storage_failed = true;
    out_.storage_message = name_ + ": not enough memory to store the records";
    out_.records = Records{};
  }

  void run(LineSource& src, std::uint64_t size_hint) {
    std::string_view line;
    std::string* titles[4] = {&out_.header.hdrname, &out_.header.title1, &out_.header.title2,
                              &out_.header.title3};
    for (int i = 0; i < 5; ++i) {
      if (!src.next(line)) {
        throw FileLayerError(name_ + ": file ends inside the 5-line header (line " +
                             std::to_string(i + 1) + ")");
      }
      if (i < 4) {
        *titles[i] = header_text(line);
      } else {
        // Read in both passes, so its warnings are reported twice.
        out_.header.nrecpt = static_cast<std::int32_t>(
            int_field(line, 5, FieldSpec{1, 6, "receptor count"}, true));
      }
    }
    try {
      // Record lines are 117 columns and a line end: reserve for that many, growing if the
      // lines are shorter. Untouched reserved pages cost no memory.
      reserve(static_cast<std::size_t>(size_hint / 110 + 16));
    } catch (const std::bad_alloc&) {
      fail_storage();
    }
    std::int64_t count = 0;
    while (src.next(line)) {
      ++count;
      if (count > INT32_MAX) {
        throw FileLayerError(name_ + ": more than " + std::to_string(INT32_MAX) +
                             " records, too many to count");
      }
      record(line, src.line_number());
    }
    out_.maxrec = static_cast<std::int32_t>(count);
    out_.content_after_mark = src.content_after_eof_mark();
    out_.bytes_after_mark = src.bytes_after_eof_mark();
    out_.lines_before_mark = src.line_number();
  }

 private:
  InputFile& out_;
  std::string name_;
};

}  // namespace

InputFile read_input_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw FileLayerError(path + ": cannot open the input file: " + std::strerror(errno));
  }
  struct stat st {};
  std::uint64_t size_hint = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size_hint = static_cast<std::uint64_t>(st.st_size);
  LineSource src(
      [&](char* buf, std::size_t n) -> std::size_t {
        for (;;) {
          const ssize_t got = ::read(fd, buf, n);
          if (got >= 0) return static_cast<std::size_t>(got);
          if (errno == EINTR) continue;
          throw FileLayerError(path + ": cannot read the input file: " + std::strerror(errno));
        }
      },
      kLineCap);
  InputFile out;
  try {
    Reader(out, path).run(src, size_hint);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return out;
}

InputFile read_input_text(const std::string& text, const std::string& name) {
  std::size_t pos = 0;
  LineSource src(
      [&](char* buf, std::size_t n) -> std::size_t {
        const std::size_t k = std::min(n, text.size() - pos);
        std::memcpy(buf, text.data() + pos, k);
        pos += k;
        return k;
      },
      kLineCap, 4096);
  InputFile out;
  Reader(out, name).run(src, text.size());
  return out;
}

}  // namespace dv98
