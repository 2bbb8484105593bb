// The sample sheet's reading and its checks. Every refusal is one message naming the sheet,
// the line and the fault; a sheet that passes names each run directory once, with a label
// for each of its other columns.
#include "study/sample_sheet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>

#include "base/warnings.h"
#include "format/csv_read.h"
#include "study/arguments.h"
#include "summary/summary_fields.h"

namespace dv98 {
namespace {

constexpr const char* kDirectory = "directory";
// A sheet lists runs; a file far larger than any list of them is not one.
constexpr std::size_t kLargestSheet = std::size_t{64} << 20U;

// The whole file; false with the reason in `why`.
bool load(const std::string& path, std::string& text, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot open the sample sheet: ") + std::strerror(errno);
    return false;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::string("cannot read the sample sheet: ") + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > kLargestSheet) {
      why = "more than 64 MiB: not a sample sheet";
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

// A cell as a message shows it: in quotes, control bytes as \xNN.
std::string shown(const std::string& s) {
  std::string out = "'";
  out += shown_text(s, false);
  out += '\'';
  return out;
}

bool has_control(const std::string& s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Drops the records of empty lines (nothing on them, or a CR alone), wherever they stand, as
// CSV readers do: spreadsheets and editors leave them, at the end above all. A line holding
// "" is a record of one empty field, and stays.
void drop_empty_lines(std::string_view text, std::vector<CsvRecord>& records) {
  std::vector<std::string_view> lines;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  std::erase_if(records, [&](const CsvRecord& r) {
    const auto k = static_cast<std::size_t>(r.line - 1);
    return r.fields.size() == 1 && r.fields[0].empty() && k < lines.size() && lines[k].empty();
  });
}

bool is_summary_key(const std::string& name) {
  for (const SummaryField& f : summary_fields()) {
    if (name == f.key) return true;
  }
  return false;
}

}  // namespace

bool read_sample_sheet(const std::string& path, SampleSheet& out, std::string& error) {
  out = SampleSheet{};
  const std::string head = shown(path) + ": ";
  auto fail = [&](std::int64_t line, const std::string& what) {
    error = head + (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + what;
    return false;
  };
  std::string text;
  std::string why;
  if (!load(path, text, why)) return fail(0, why);
  std::vector<CsvRecord> records;
  CsvFault fault;
  if (!read_csv(text, records, fault)) return fail(fault.line, fault.what);
  drop_empty_lines(text, records);
  if (records.empty()) {
    return fail(1,
                "the sheet is empty: it needs a header row with a column 'directory', then "
                "one row per run");
  }

  // The header: one `directory` column; the others are labels, each with a name of its own
  // that no summary key has.
  const std::vector<std::string>& names = records[0].fields;
  std::size_t dir_column = names.size();
  std::map<std::string, std::size_t> seen;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string& name = names[k];
    if (name.empty()) {
      return fail(records[0].line, "column " + std::to_string(k + 1) + " has no name");
    }
    // A name is a CSV header and a JSON key: one line of text.
    if (has_control(name)) {
      return fail(records[0].line, "the name of column " + std::to_string(k + 1) + ", " +
                                       shown(name) + ", holds a control character");
    }
    if (const auto [it, fresh] = seen.emplace(name, k); !fresh) {
      return fail(records[0].line, "columns " + std::to_string(it->second + 1) + " and " +
                                       std::to_string(k + 1) + " are both named " + shown(name));
    }
    if (name == kDirectory) {
      dir_column = k;
    } else if (is_summary_key(name)) {
      return fail(records[0].line, "the label column " + shown(name) +
                                       " is named like a key of the summary; give it another "
                                       "name");
    } else {
      out.labels.push_back(name);
    }
  }
  if (dir_column == names.size()) {
    std::string list;
    for (const std::string& n : names) {
      if (!list.empty()) list += ", ";
      list += shown(n);
    }
    return fail(records[0].line, "no column 'directory' in the header row (its columns: " + list +
                                     "); name the column of the run directories 'directory'");
  }
  if (records.size() == 1) return fail(0, "no run: the sheet has a header row alone");

  // The runs: every row as many fields as the header, a directory in each, each directory
  // once, also under another name.
  std::map<std::string, std::int64_t> lexical;
  std::map<std::pair<dev_t, ino_t>, std::int64_t> identity;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& rec = records[r];
    if (rec.fields.size() != names.size()) {
      return fail(rec.line, std::to_string(rec.fields.size()) +
                                (rec.fields.size() == 1 ? " field" : " fields") +
                                " where the header row has " + std::to_string(names.size()));
    }
    SampleSheet::Run run;
    run.line = rec.line;
    run.directory = rec.fields[dir_column];
    if (run.directory.empty()) return fail(rec.line, "the directory cell is empty");
    if (has_control(run.directory)) {
      return fail(rec.line, "the directory " + shown(run.directory) + " holds a control character");
    }
    // A blank that a spreadsheet keeps at either end would name another directory than the
    // one meant.
    if (run.directory.front() == ' ' || run.directory.back() == ' ') {
      return fail(rec.line, "the directory " + shown(run.directory) +
                                " starts or ends with a blank, which names another directory; "
                                "remove the blank");
    }
    if (const auto [it, fresh] = lexical.emplace(path_key(run.directory), rec.line); !fresh) {
      return fail(rec.line, "the directory " + shown(run.directory) +
                                " is given twice (first on line " + std::to_string(it->second) +
                                ")");
    }
    struct stat st {};
    if (::stat(run.directory.c_str(), &st) == 0) {
      const auto [it, fresh] = identity.emplace(std::make_pair(st.st_dev, st.st_ino), rec.line);
      if (!fresh) {
        return fail(rec.line, "the directory " + shown(run.directory) +
                                  " is the directory of line " + std::to_string(it->second) +
                                  " under another name");
      }
    }
    for (std::size_t k = 0; k < rec.fields.size(); ++k) {
      if (k != dir_column) run.labels.push_back(rec.fields[k]);
    }
    out.runs.push_back(std::move(run));
  }
  return true;
}

}  // namespace dv98
