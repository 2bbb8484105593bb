/*
 * Four entry functions at the end skip inputs that are too long and hand the rest to a body, which
 * feeds the bytes to one part of the program and checks the results against a second computation
 * or a stated rule. Broken rules go through check, which throws FuzzInvariantError. The options
 * and format bodies work in memory. The input body compares several ways of reading one file, then
 * checks the statistics on its tables. The run body executes the program in a scratch directory
 * that lasts as long as the process and must be emptied before each run.
 */
#include "targets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/support/exact_fixed.h"
#include "../tests/support/input_text.h"
#include "../tests/support/rank_on_values.h"
#include "../tests/support/tables_from_records.h"
#include "base/errors.h"
#include "format/console.h"
#include "format/fixed_fast.h"
#include "format/fixed_write.h"
#include "format/line_source.h"
#include "format/list_read.h"
#include "format/plain_fields.h"
#include "format/text_read.h"
#include "input/input_file.h"
#include "input/tables.h"
#include "run/diagnostics.h"
#include "run/run.h"
#include "stats/methods.h"
#include "stats/sources.h"
#include "study/arguments.h"
#include "study/row_exchange.h"

// Present when the program runs under a sanitizer: sends its reports to another descriptor, so
// that they still show while the run target points standard error at /dev/null.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace dv98fuzz {
namespace {

// Inputs with more record lines than this are skipped: the statistics grow with the record
// count, and a few thousand records reach every path.
constexpr std::size_t kMaxRecordLines = 20000;

// The caller builds the message before the test is made, so even a passing check pays for its
// string. That matters inside the loops over cells and days.
void check(bool ok, const std::string& what) {
  if (!ok) throw FuzzInvariantError(what);
}

// An empty input is handled apart because its data pointer may be null and is then not used at
// all.
std::string as_text(const std::uint8_t* data, std::size_t size) {
  return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

// Lines of a text as a reader sees them: up to an end-of-file byte 0x1A.
std::size_t line_count(std::string_view text) {
  const auto mark = text.find('\x1A');
  if (mark != std::string_view::npos) text = text.substr(0, mark);
  // One is added even when the text ends with LF, so "a\nb\n" counts as 3. The result can be one
  // too high but never too low, which is enough for a size limit.
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// Comparing bytes differs from == in two ways: -0.0 and +0.0 are different, and a NaN equals a NaN
// with the same bits.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---------------------------------------------------------------------------------------------
// scratch files

// A scratch directory for the whole runs: the run happens in `work`, its standard output goes
// to a file beside it, so that anything the run writes outside its directory shows.
class Scratch {
 public:
  // Makes both directories or aborts, so a constructed object always has them. It does not throw,
  // since a failure here says nothing about the input under test.
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dv98-fuzz-run-XXXXXX";
    // mkdtemp writes the final name over the six X characters in place, so templ has to be a
    // writable string and is valid as a path only after this call.
    if (::mkdtemp(templ.data()) == nullptr) {
      std::perror("dv98 fuzz: mkdtemp");
      std::abort();
    }
    outer_ = templ;
    work_ = outer_ + "/work";
    if (::mkdir(work_.c_str(), 0700) != 0) {
      std::perror("dv98 fuzz: mkdir");
      std::abort();
    }
  }
  // The order matters, as rmdir takes only an empty directory: first the contents of work, then
  // work, then the output file, then the outer directory. A process that ends by abort does not
  // get here and leaves its directory behind.
  ~Scratch() {
    clear_dir(work_);
    ::rmdir(work_.c_str());
    ::unlink(stdout_path().c_str());
    ::rmdir(outer_.c_str());
  }
  // A copy would remove the same directories a second time, possibly while the other object still
  // uses them.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& outer() const { return outer_; }
  const std::string& work() const { return work_; }
  std::string stdout_path() const { return outer_ + "/stdout"; }

  // Removes every entry of `dir`; returns the names of entries that are not regular files.
  static std::vector<std::string> clear_dir(const std::string& dir) {
    std::vector<std::string> odd;
    for (const std::string& name : entries(dir)) {
      const std::string path = dir + "/" + name;
      struct stat st {};
      // lstat looks at the entry itself, so a symbolic link counts as odd even when it points to a
      // regular file; stat would follow it and hide it.
      if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) odd.push_back(name);
      // unlink fails on a directory, and rmdir is then tried on it.
      if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
    }
    return odd;
  }

  // Names come back sorted because readdir promises no order and run_body compares the list with a
  // fixed one. A directory that cannot be opened gives an empty list, the same as an empty
  // directory.
  static std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return names;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string outer_;
  std::string work_;
};

Scratch& scratch() {
  // Built on the first call, so a process whose target uses no files creates no directory. The
  // fixed suffix is made unique by mkdtemp, and processes running side by side therefore do not
  // share one.
  static Scratch s;
  return s;
}

void write_file(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  check(fd >= 0, "cannot create " + path);
  std::size_t done = 0;
  // write may take fewer bytes than it was offered, so the rest is offered again from where it
  // stopped.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An error only leaves the loop. The length is checked after the close, so the descriptor is
    // not lost when that check throws.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  check(done == bytes.size(), "cannot write " + path);
}

// A file that cannot be opened gives an empty string, so a caller cannot tell it from an empty
// file. A read error ends the text at the bytes read so far.
std::string read_file(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// ---------------------------------------------------------------------------------------------
// options

void check_line_source(const std::string& text, const std::vector<std::string>& lines,
                       std::size_t cap, std::size_t chunk) {
  std::size_t pos = 0;
  // The source pulls its bytes through this callback, which hands out at most n of them and moves
  // pos on. Once pos reaches the end of the text it returns 0, the sign that the input is
  // finished.
  dv98::LineSource src(
      [&](char* buf, std::size_t n) -> std::size_t {
        const std::size_t k = std::min(n, text.size() - pos);
        if (k != 0) std::memcpy(buf, text.data() + pos, k);
        pos += k;
        return k;
      },
      cap, chunk);
  const std::string where =
      " (cap " + std::to_string(cap) + ", chunk " + std::to_string(chunk) + ")";
  std::string_view line;
  std::size_t i = 0;
  while (src.next(line)) {
    check(i < lines.size(), "LineSource: more lines than split_lines" + where);
    // The cap shortens a line but must not split it in two: with a cap of 5, "abcdefgh" has to
    // arrive as "abcde" and the next call has to give the following line. Otherwise the line
    // counts would part ways.
    check(line == std::string_view(lines[i]).substr(0, cap),
          "LineSource: line " + std::to_string(i + 1) + " differs from split_lines" + where);
    ++i;
    // i was raised just before, so the number is expected to count from 1 and to name the line
    // that was just returned.
    check(src.line_number() == static_cast<std::int64_t>(i), "LineSource: line number" + where);
  }
  check(i == lines.size(), "LineSource: fewer lines than split_lines" + where);
  const auto mark = text.find('\x1A');
  check(src.saw_eof_mark() == (mark != std::string::npos), "LineSource: end-of-file mark" + where);
  // These results are asked for only after next has returned false, when the source has come to
  // the mark or the end. For "a\n\x1A" followed by "bc" the rest is "bc", 2 bytes.
  const std::string_view after =
      mark == std::string::npos ? std::string_view() : std::string_view(text).substr(mark + 1);
  check(src.bytes_after_eof_mark() == after.size(), "LineSource: bytes after the mark" + where);
  // Blanks, CR and LF after the mark do not count as content, although they do count as bytes in
  // the check above.
  check(
      src.content_after_eof_mark() == (after.find_first_not_of(" \r\n") != std::string_view::npos),
      "LineSource: content after the mark" + where);
}

// Uses the same bytes in turn as an options file, as a command line and as the text fields of a
// study row. The threshold read in the first step, or its starting 0.0 if the read stopped early,
// goes on into the row.
int options_body(const std::uint8_t* data, std::size_t size) {
  const std::string text = as_text(data, size);
  const std::vector<std::string> lines = dv98::split_lines(text);
  // Lines hold no line end, no CR, and nothing from an end-of-file byte on.
  std::size_t kept = 0;
  for (const std::string& l : lines) {
    check(l.find_first_of("\r\n\x1A") == std::string::npos, "split_lines: a line holds CR/LF/1A");
    kept += l.size();
  }
  // Without a mark, find gives npos and substr then takes the whole text.
  const std::string_view before_mark = std::string_view(text).substr(0, text.find('\x1A'));
  const auto cr =
      static_cast<std::size_t>(std::count(before_mark.begin(), before_mark.end(), '\r'));
  const auto lf =
      static_cast<std::size_t>(std::count(before_mark.begin(), before_mark.end(), '\n'));
  // Each byte before the mark is either kept in a line or is a CR or LF, so the three counts add
  // up. "ab\r\ncd" gives 4 kept, 1 CR and 1 LF, its 6 bytes.
  check(kept + cr + lf == before_mark.size(), "split_lines: bytes lost or added");
  // A last line without LF counts when it holds a byte other than CR.
  const std::string_view last = before_mark.substr(before_mark.rfind('\n') + 1);
  // In a text without LF, rfind gives npos and npos + 1 wraps to 0, so last is the whole text.
  // "a\nb" makes two lines, one closed and one open; "a\n\r" makes one, since a lone CR opens no
  // line.
  const bool open_last = last.find_first_not_of('\r') != std::string_view::npos;
  check(lines.size() == lf + (open_last ? 1 : 0), "split_lines: wrong line count");
  // The streaming reader gives the same lines, cut at its cap, whatever its chunk size.
  check_line_source(text, lines, 128, 1);
  check_line_source(text, lines, 5, 7);
  check_line_source(text, lines, 128, 4096);

  // The strings start at their full length, filled with NUL characters. The list reader gets
  // pointers to them and has to keep that length, whether or not it finds a value.
  std::string species = std::string(3, '\0');
  double threshold = 0.0;
  std::string answer = std::string(1, '\0');
  dv98::ListTarget targets[3];
  targets[0] = {dv98::ListTarget::Kind::kChars, &species, 3, nullptr, "species"};
  targets[1] = {dv98::ListTarget::Kind::kReal, nullptr, 0, &threshold, "threshold"};
  targets[2] = {dv98::ListTarget::Kind::kChars, &answer, 1, nullptr, "answer"};
  std::size_t invalid = 0;
  try {
    dv98::read_value_list(lines, targets, "nephel_options.txt",
                          [&](std::size_t line, std::size_t column, unsigned char c) {
                            ++invalid;
                            // The reported place holds the reported byte.
                            check(line >= 1 && line <= lines.size(), "invalid char: bad line");
                            // Lines and columns are reported counting from 1, hence the two
                            // subtractions. The range checks come first because a bad place would
                            // index outside the text.
                            const std::string& l = lines[line - 1];
                            check(column >= 1 && column <= l.size(), "invalid char: bad column");
                            check(static_cast<unsigned char>(l[column - 1]) == c,
                                  "invalid char: the byte at the place differs");
                          });
  } catch (const dv98::FileLayerError&) {
    // A file that ends early or has a quoted threshold: the run reports it and stops.
  }
  // Checked after an early stop as well, so a read that throws halfway must not leave a string of
  // another length.
  check(species.size() == 3, "species is not 3 characters");
  check(answer.size() == 1, "answer is not 1 character");
  check(invalid <= text.size(), "more invalid characters than bytes");

  // The same bytes as a command line, split at NUL bytes.
  std::vector<std::string> args;
  // The limit is <= so that an empty argument after a final NUL is kept: "a" followed by NUL gives
  // "a" and "". Empty input gives one empty argument. When no NUL is left, end is the text's size,
  // and at moves past it to end the loop.
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\0', at), text.size());
    args.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  dv98::Arguments parsed;
  std::string error;
  if (dv98::parse_arguments(args, parsed, error)) {
    check(error.empty(), "arguments: accepted with a message");
    check(parsed.jobs >= 0, "arguments: negative jobs");
    for (const dv98::SummaryFile& s : parsed.summaries) {
      check(s.form != dv98::SummaryForm::kNone, "arguments: a summary file without its form");
    }
    check(parsed.threads >= 0, "arguments: negative threads");
    for (const std::string& d : parsed.dirs) check(!d.empty(), "arguments: an empty directory");
    check(parsed.dirs.size() <= args.size(), "arguments: more directories than arguments");
  } else {
    check(!error.empty(), "arguments: refused without a message");
    check(error.find('\n') == std::string::npos, "arguments: a refusal of more than one line");
  }
  // A run's row read back from its exchange form is the row.
  dv98::StudyRow row;
  // The size alone decides which optional fields are set, so inputs of different lengths reach
  // different combinations. Size 6 gives status 0, a name of 3 bytes, a threshold and results;
  // size 5 gives status 2 and none of the three.
  row.status = static_cast<int>(size % 3);
  row.message = text;
  row.warnings = static_cast<std::int64_t>(size);
  if (size % 2 == 0) row.name = text.substr(0, size / 2);
  if (size % 5 != 0) row.threshold = threshold;
  if (size % 3 == 0) {
    dv98::RunResults r;
    r.dvmax = threshold;
    r.dv98_m2b = -threshold;
    r.mdays = static_cast<std::int32_t>(size);
    row.results = r;
  }
  dv98::StudyRow back;
  // The decoded row is compared only after decode_row has accepted the form, as back has no
  // settled contents otherwise.
  check(dv98::decode_row(dv98::encode_row(row), back), "study row: its form does not read back");
  check(back.status == row.status && back.message == row.message && back.warnings == row.warnings &&
            back.name == row.name && back.results.has_value() == row.results.has_value(),
        "study row: read back differs");
  if (row.threshold) {
    // The presence test comes first, since an empty optional must not be dereferenced. The bytes
    // are compared, so the exchange form has to keep the double exactly, even the sign of a zero.
    check(back.threshold && std::memcmp(&*back.threshold, &*row.threshold, sizeof(double)) == 0,
          "study row: threshold differs");
  }
  if (row.results) {
    check(std::memcmp(&back.results->dvmax, &row.results->dvmax, sizeof(double)) == 0 &&
              back.results->mdays == row.results->mdays,
          "study row: results differ");
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// input

void check_tables(const dv98::Tables& t, std::int32_t nrecpt, std::int64_t maxrec) {
  check(t.maxrecpt >= 0, "tables: negative maxrecpt");
  check(t.in_range + t.outside == maxrec, "tables: in_range + outside != records");
  bool unequal = false;
  std::int64_t slots = 0;  // the records of the positions before p
  for (std::int32_t p = 0; p < t.maxrecpt; ++p) {
    const std::int32_t number = t.recpt(p);
    check(number >= 1 && number <= nrecpt, "tables: receptor number out of range");
    // Strictly rising numbers also mean that no receptor takes two positions.
    if (p > 0) check(number > t.recpt(p - 1), "tables: receptor numbers not ascending");
    check(t.receptor(p).number() == number, "tables: the receptor view's number");
    check(t.receptor(p).records() == t.count(p), "tables: the receptor view's record count");
    check(static_cast<std::int64_t>(t.first_slot(p)) == slots,
          p == 0 ? "tables: start[0]" : "tables: a position does not start after the last");
    check(t.count(p) >= 1, "tables: a position without records");
    // Comparing each count with the first is enough: if two positions differ from each other, at
    // least one of them differs from position 0.
    if (t.count(p) != t.count(0)) unequal = true;
    slots += t.count(p);
  }
  check(slots == t.in_range, "tables: start end");
  check(unequal == t.unequal, "tables: unequal flag");
  // mdays is the mean number of records per receptor, rounded down. Counts of 3 and 2 give first
  // slots 0 and 3, in_range 5, mdays 5 / 2 = 2 and the unequal flag set. Without receptors the
  // division must not be made.
  check(t.mdays == (t.maxrecpt > 0 ? t.in_range / t.maxrecpt : 0), "tables: mdays");
  check(t.size() == static_cast<std::size_t>(t.in_range), "tables: slot count");
}

// Two cells hold the same record: the same day and year, and values that read back to the
// same doubles (bit for bit), however each table happens to store them.
bool same_cell(const dv98::ReceptorCells& a, const dv98::ReceptorCells& b, std::int32_t d) {
  if (a.date(d).year != b.date(d).year || a.date(d).day != b.date(d).day ||
      !same_bits(a.x(d), b.x(d)) || !same_bits(a.y(d), b.y(d))) {
    return false;
  }
  // Value columns are numbered from 1, so the last index is kValueColumns itself.
  for (int k = 1; k <= dv98::kValueColumns; ++k) {
    if (!same_bits(a.value(d, k), b.value(d, k))) return false;
  }
  return true;
}

void check_same_tables(const dv98::Tables& a, const dv98::Tables& b) {
  check(a.maxrecpt == b.maxrecpt && a.mdays == b.mdays && a.in_range == b.in_range &&
            a.outside == b.outside && a.unequal == b.unequal,
        "reader tables and build_tables differ: counts");
  // The counts were compared before this, so a position below a.maxrecpt also exists in b. The
  // loop stops at the first difference.
  bool same_positions = dv98::receptor_numbers(a) == dv98::receptor_numbers(b);
  for (std::int32_t p = 0; same_positions && p < a.maxrecpt; ++p) {
    same_positions = a.first_slot(p) == b.first_slot(p) && a.count(p) == b.count(p);
  }
  check(same_positions, "reader tables and build_tables differ: positions");
  check(a.size() == b.size(), "reader tables and build_tables differ: slot count");
  // same_cell reads each value column of both tables, so it may run only when both have kept them
  // all.
  check(a.has_all_columns() && b.has_all_columns(),
        "reader tables and build_tables: a value column is not kept");
  for (std::int32_t p = 0; p < a.maxrecpt; ++p) {
    const dv98::ReceptorCells ca = a.receptor(p);
    const dv98::ReceptorCells cb = b.receptor(p);
    check(ca.number() == cb.number() && ca.records() == cb.records(),
          "reader tables and build_tables differ: receptor " + std::to_string(p));
    for (std::int32_t d = 0; d < ca.records(); ++d) {
      check(same_cell(ca, cb, d),
            "reader tables and build_tables differ: slot " +
                std::to_string(a.first_slot(p) + static_cast<std::size_t>(d)));
    }
  }
}

// Needs tables with at least one receptor. check_tables has shown that each position holds a
// record or more, so mdays is then at least 1. text must be the file that t was read from, because
// it is read a second time here.
void check_statistics(const dv98::Tables& t, const std::string& text, int column,
                      double threshold) {
  const std::int32_t maxrecpt = t.maxrecpt;
  const std::int32_t mdays = t.mdays;
  const auto md = static_cast<std::size_t>(mdays);
  // The selected values lie receptor by receptor, mdays to each: the value of position p and day d
  // is at p * md + d. With mdays 2, day 0 of position 1 is at index 2. The same formula is used in
  // the checks further down.
  const std::vector<double> sel = dv98::selected_values(t, column);
  check(sel.size() == static_cast<std::size_t>(maxrecpt) * md, "selected_values: size");
  for (std::int32_t p = 0; p < maxrecpt; ++p) {
    const dv98::ReceptorCells cells = t.receptor(p);
    for (std::int32_t d = 0; d < mdays; ++d) {
      check(same_bits(sel[static_cast<std::size_t>(p) * md + static_cast<std::size_t>(d)],
                      cells.value(d, column)),
            "selected_values: differs from the cell");
    }
  }
  // The loading gives the same values by cell where the plan asks for them.
  {
    // Asks for no kept columns and names just the analysed one. The values gathered while loading
    // must have the order and the bits of sel.
    dv98::LoadPlan plan;
    plan.columns = 0;
    plan.analysed = column;
    const dv98::InputFile lean = dv98::test::read_input_text(text, dv98::kInputFile, plan);
    check(lean.analysed_values.size() == sel.size(), "loading's analysed values: size");
    for (std::size_t i = 0; i < sel.size(); ++i) {
      check(same_bits(lean.analysed_values[i], sel[i]),
            "loading's analysed values differ from the cells");
    }
  }

  const dv98::PercentileRank rank = dv98::percentile_rank(mdays);
  // jnth counts from 1 for the largest value, and np is the number of days ranked after it. For
  // 100 days an np of 98 goes with a jnth of 2. Later code uses jnth - 1 as an index, so 0 would
  // be out of range.
  check(rank.jnth >= 1 && rank.jnth <= mdays, "percentile_rank: jnth outside 1..mdays");
  check(rank.np + rank.jnth == mdays, "percentile_rank: np + jnth != mdays");

  dv98::CellValues values(t, sel, column);
  const dv98::Method1 m1 = dv98::compute_method1(values, rank, threshold);
  check(m1.daily.size() == md, "method 1: daily size");
  // Together these counts prove the rank without sorting, also with equal values: fewer than jnth
  // maxima lie above the result and at least jnth reach it. For maxima 5, 4, 4, 1 and jnth 2 the
  // result 4 has 1 above and 3 reaching it.
  std::int32_t above = 0;
  std::int32_t at_least = 0;
  for (std::size_t d = 0; d < md; ++d) {
    const dv98::DailyMax& dm = m1.daily[d];
    // recpt_pos is a position in the tables and is checked before it is used to index sel.
    // irecpt98_m1, tested after the loop, is a receptor number and is looked up among the numbers
    // instead.
    check(dm.recpt_pos >= 0 && dm.recpt_pos < maxrecpt, "method 1: position out of range");
    check(same_bits(dm.value, sel[static_cast<std::size_t>(dm.recpt_pos) * md + d]),
          "method 1: daily value is not the value at its position");
    for (std::int32_t p = 0; p < maxrecpt; ++p) {
      check(!(sel[static_cast<std::size_t>(p) * md + d] > dm.value),
            "method 1: daily maximum is not the largest");
    }
    if (dm.value > m1.dv98_m1) ++above;
    if (dm.value >= m1.dv98_m1) ++at_least;
  }
  check(above <= rank.jnth - 1 && at_least >= rank.jnth, "method 1: value is not of rank jnth");
  const std::vector<std::int32_t> numbers = dv98::receptor_numbers(t);
  check(std::find(numbers.begin(), numbers.end(), m1.irecpt98_m1) != numbers.end(),
        "method 1: receptor is not one of the tables");
  // Day positions count from 0. The range is settled here because the next check uses this one as
  // an index.
  check(m1.day98_m1 >= 0 && m1.day98_m1 < mdays, "method 1: day position out of range");
  check(same_bits(m1.daily[static_cast<std::size_t>(m1.day98_m1)].value, m1.dv98_m1),
        "method 1: the value is not its day's maximum");
  check(m1.ndays_max_ge_thr >= 0 && m1.ndays_max_ge_thr <= mdays, "method 1: day count");
  check(m1.ndays_max_ge_1 >= 0 && m1.ndays_max_ge_1 <= mdays, "method 1: day count >= 1");

  const dv98::Ranking ranking = dv98::test::rank_on_values(sel, maxrecpt, mdays);
  check(ranking.day_of_rank.size() == sel.size(), "ranking: size");
  check(ranking.fraction.size() == md, "ranking: fraction size");
  // One mark per day, cleared for each receptor. If mdays ranks all name a day below mdays and no
  // day comes up twice, every day has been named once.
  std::vector<char> seen(md);
  for (std::int32_t p = 0; p < maxrecpt; ++p) {
    std::fill(seen.begin(), seen.end(), 0);
    for (std::int32_t k = 0; k < mdays; ++k) {
      const std::uint32_t d = ranking.day_at(p, k);
      // The range test stands before the look at seen[d], which would otherwise read past the end
      // for a wrong day.
      check(d < md && seen[d] == 0, "ranking: a receptor's ranks are not a permutation");
      seen[d] = 1;
      check(same_bits(ranking.value(p, k), sel[static_cast<std::size_t>(p) * md + d]),
            "ranking: a rank's value is not its cell's");
      if (k > 0) {
        // Neighbouring ranks may hold equal values; only a rise from one rank to the next is
        // wrong.
        check(!(ranking.value(p, k) > ranking.value(p, k - 1)),
              "ranking: values rise with the rank");
      }
    }
  }
  // The source's own ranking (on the integers where it can) ranks the days the same way.
  const dv98::Ranking own = values.rank(mdays, 1);
  // The lists of days are compared, not the values, so days with equal values must come in the
  // same order in both rankings.
  check(own.depth == mdays && own.day_of_rank == ranking.day_of_rank,
        "ranking: the source's ranking differs from the ranking of the doubles");

  const dv98::Method2b m2b = dv98::compute_method2b(t, ranking);
  const auto nn = static_cast<std::size_t>(maxrecpt);
  check(m2b.dv_max98_by_rec.size() == nn && m2b.dv_98high.size() == nn &&
            m2b.dv_98low.size() == nn && m2b.idv_max98_rec.size() == nn,
        "method 2b: sizes");
  for (std::size_t i = 0; i < nn; ++i) {
    // Taking the smaller and the larger of the two makes the bracket independent of which one the
    // method stored as low.
    const double lo = std::min(m2b.dv_98low[i], m2b.dv_98high[i]);
    const double hi = std::max(m2b.dv_98low[i], m2b.dv_98high[i]);
    const double v = m2b.dv_max98_by_rec[i];
    // An interpolation between the two bracketing values, up to rounding (it may overflow
    // for values near the largest double, as the same operations would anywhere).
    check(!std::isnan(v), "method 2b: NaN from finite values");
    if (std::isfinite(v)) {
      // The margin grows with the size of the values: for a bracket of 10 to 20 it is 1e-11 +
      // 2e-11 = 3e-11. A fixed margin would be too strict for large values and too loose for small
      // ones.
      const double slack = std::fabs(lo) * 1e-12 + std::fabs(hi) * 1e-12;
      check(!(v < lo - slack) && !(v > hi + slack), "method 2b: value outside its bracket");
    }
    check(!(v > m2b.dv98_m2b), "method 2b: receptor value above the maximum");
  }

  const dv98::Method2a m2a = dv98::compute_method2a(values, own, rank, threshold);
  // The method worked from the source's own ranking, while the expected value comes from the
  // ranking of the doubles. Ranks are stored from 0, so rank jnth is index jnth - 1.
  check(same_bits(m2a.dv98_m2a, dv98::max_at_rank(ranking, rank.jnth - 1)),
        "method 2a: not the largest value at rank jnth");
  check(same_bits(m2a.dvmax, dv98::max_at_rank(ranking, 0)),
        "method 2a: not the largest value at rank 1");
  check(!(m2a.dv98_m2a > m2a.dvmax), "method 2a: nth-high above the first-high");
  for (std::int32_t p = 0; p < maxrecpt; ++p) {
    check(!(ranking.value(p, rank.jnth - 1) > m2a.dv98_m2a),
          "method 2a: not the maximum at rank jnth");
  }
  check(m2a.ndays_ge_thr_m2a >= 0 && m2a.ndays_ge_1_m2a >= 0, "method 2a: negative day count");
  // A day that reaches 1 also reaches a threshold of 1 or less, so the second count cannot be
  // smaller. Above 1 this no longer follows and the check is left out.
  if (threshold <= 1.0) {
    check(m2a.ndays_ge_1_m2a <= m2a.ndays_ge_thr_m2a, "method 2a: more days >= 1 than >= thr");
  }
  check(std::find(numbers.begin(), numbers.end(), m2a.irecpt98_m2a) != numbers.end(),
        "method 2a: located receptor is not one of the tables");
  // The search compares values, so a receptor holding -0.0 matches a maximum of +0.0: the
  // located entry equals the result, not necessarily to the bit.
  check(m2a.pos98_m2a >= 0 && m2a.pos98_m2a < maxrecpt &&
            t.recpt(m2a.pos98_m2a) == m2a.irecpt98_m2a &&
            ranking.value(m2a.pos98_m2a, rank.jnth - 1) == m2a.dv98_m2a,
        "method 2a: the located position does not hold the value");
}

void check_same_input(const dv98::InputFile& a, const dv98::InputFile& b) {
  const dv98::InputHeader& ha = a.header;
  const dv98::InputHeader& hb = b.header;
  check(ha.hdrname == hb.hdrname && ha.title1 == hb.title1 && ha.title2 == hb.title2 &&
            ha.title3 == hb.title3 && ha.nrecpt == hb.nrecpt,
        "file and text reading differ: header");
  check(a.maxrec == b.maxrec && a.first_day == b.first_day && a.first_recpt == b.first_recpt,
        "file and text reading differ: counts");
  // The messages name the file as each reader was given it.
  auto same_messages = [](const dv98::PendingWarnings& x, const dv98::PendingWarnings& y) {
    // Equal sizes are settled first, since the loop uses one index for both lists.
    if (x.total != y.total || x.first.size() != y.first.size()) return false;
    for (std::size_t i = 0; i < x.first.size(); ++i) {
      const std::string& m = x.first[i];
      const std::string& n = y.first[i];
      // The comparison starts at the first ": ", so "a.dat: bad year" and "b.dat: bad year" are
      // the same. Each message must contain ": ", as substr throws when find returns npos.
      if (m.substr(m.find(": ")) != n.substr(n.find(": "))) return false;
    }
    return true;
  };
  check(same_messages(a.count_warnings, b.count_warnings) &&
            same_messages(a.load_warnings, b.load_warnings),
        "file and text reading differ: warnings");
  check(a.content_after_mark == b.content_after_mark && a.bytes_after_mark == b.bytes_after_mark &&
            a.lines_before_mark == b.lines_before_mark,
        "file and text reading differ: end-of-file mark");
  check_same_tables(a.tables, b.tables);
}

// The two passes over a real file, which reads in far larger chunks than the text reader.
void check_file_reading(const std::string& text, const dv98::InputFile* from_text) {
  const std::string path = scratch().work() + "/" + dv98::kInputFile;
  write_file(path, text);
  // The file reader has to refuse the input exactly when the text reader did; a null from_text
  // stands for that refusal.
  bool refused = false;
  dv98::InputFile in;
  try {
    dv98::InputReader reader(path, dv98::LoadPlan{});  // one pass where it can
    if (reader.count().maxrec > 0) reader.load();      // as the run does
    in = std::move(reader.file());
  } catch (const dv98::FileLayerError&) {
    refused = true;
  }
  ::unlink(path.c_str());
  // The file has been removed by now, so it does not stay behind when this check throws. After it,
  // a non-null from_text also means that in was filled.
  check(refused == (from_text == nullptr), "file and text reading differ: one refused the input");
  if (from_text != nullptr) check_same_input(in, *from_text);
}

int input_body(const std::uint8_t* data, std::size_t size) {
  const std::string text = as_text(data, size);
  // The extra 5 leaves room for the header: four text lines and the line with the receptor count.
  if (line_count(text) > kMaxRecordLines + 5) return 0;
  // Only texts longer than the text reader's chunk read differently from a file; the file
  // reader's large buffers are slow to set up, so one input in four takes that path.
  const bool via_file = text.size() > 4096 && text.size() % 4 == 0;
  dv98::InputFile in;
  try {
    in = dv98::test::read_input_text(text, dv98::kInputFile);
  } catch (const dv98::FileLayerError&) {
    if (via_file) check_file_reading(text, nullptr);
    return 0;  // a header cut short
  }
  if (via_file) check_file_reading(text, &in);
  // The single pass, where it takes the text, gives what the two passes give.
  check_same_input(dv98::test::read_input_text(text, dv98::kInputFile, dv98::LoadPlan{}, true), in);
  // The records in file order, each field read by the general readers.
  const dv98::Records file_order = dv98::file_order_records(text);
  // The header count and the years warn in both passes, every other field in the second
  // (which only runs when there are records).
  check(in.maxrec == 0 || in.load_warnings.total >= in.count_warnings.total,
        "fewer warnings loading than counting");
  // file_order is made by a separate path that keeps the records as they come, so its length and
  // its first record can be held against the reader's figures.
  check(in.maxrec >= 0 && static_cast<std::size_t>(in.maxrec) == file_order.size(),
        "record count differs from the records read");
  check(in.header.hdrname.size() == 80 && in.header.title1.size() == 80 &&
            in.header.title2.size() == 80 && in.header.title3.size() == 80,
        "header lines are not 80 characters");
  if (in.maxrec > 0) {
    check(in.first_day == file_order.day[0], "first day differs from the first record");
    check(in.first_recpt == file_order.recpt[0], "first receptor differs from the first record");
  }
  check_tables(in.tables, in.header.nrecpt, in.maxrec);
  // Building the tables a second time from the file-order records tests where the reader placed
  // each record, not just how many there were.
  check_same_tables(in.tables, dv98::build_tables(file_order, in.header.nrecpt));
  // Records may exist and yet all lie outside the receptor range, which leaves maxrecpt at 0. The
  // statistics need at least one receptor.
  if (in.maxrec == 0 || in.tables.maxrecpt == 0) return 0;

  // The total column always, and one species column chosen by the input.
  const int species = 1 + static_cast<int>(data[size - 1] % 7U);
  check_statistics(in.tables, text, 1, 0.5);
  // Column 1 was checked just above and is not done twice. The thresholds 0.5 and 1.5 lie on
  // either side of 1.0, the point where check_statistics drops its comparison of the two day
  // counts.
  if (species != 1) check_statistics(in.tables, text, species, 1.5);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// run

// Runs the program in the working directory `dir` with standard output going to `out_path`
// and standard error to /dev/null; everything is put back on return, also by an exception.
class RunContext {
 public:
  // Does not throw on failure but records it in ok_: the destructor does not run for an object
  // whose constructor threw, and the descriptors changed so far would stay changed.
  RunContext(const std::string& dir, const std::string& out_path) {
    static const int kReportFd = [] {
      // The sanitizers and the fuzzer's own reports keep the real standard error.
      const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
      // The function is declared weak, so its address is null in a program without a sanitizer and
      // has to be tested before the call. This runs once per process, and the duplicate stays open
      // for later reports.
      if (fd >= 0 && __sanitizer_set_report_fd != nullptr) {
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
      }
      return fd;
    }();
    (void)kReportFd;
    // Text still in the stdio buffers belongs to the old descriptors. Without these flushes it
    // would come out after the switch, in the run's output file or in /dev/null.
    std::fflush(stdout);
    std::fflush(stderr);
    // The old directory is held as a descriptor, so the return does not depend on its path.
    cwd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The lower bound of 10 keeps the saved copies clear of the standard descriptors 0 to 2.
    saved_out_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 10);
    saved_err_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The steps run from left to right and stop at the first failure, so nothing is redirected
    // unless all descriptors were opened.
    ok_ = cwd_ >= 0 && saved_out_ >= 0 && saved_err_ >= 0 && out >= 0 && null >= 0 &&
          ::dup2(out, STDOUT_FILENO) >= 0 && ::dup2(null, STDERR_FILENO) >= 0 &&
          ::chdir(dir.c_str()) == 0;
    // dup2 has made 1 and 2 refer to the opened files, which stay open through them; these first
    // descriptors are no longer needed.
    if (out >= 0) ::close(out);
    if (null >= 0) ::close(null);
  }
  // A member still at -1 was never obtained and is passed over, so this also undoes a constructor
  // that got only part of the way.
  ~RunContext() {
    if (cwd_ >= 0) {
      if (::fchdir(cwd_) != 0) std::abort();  // nothing sensible can follow
      ::close(cwd_);
    }
    if (saved_out_ >= 0) {
      ::dup2(saved_out_, STDOUT_FILENO);
      ::close(saved_out_);
    }
    if (saved_err_ >= 0) {
      ::dup2(saved_err_, STDERR_FILENO);
      ::close(saved_err_);
    }
  }
  // A copy would put back and close the same descriptors twice.
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;
  bool ok() const { return ok_; }

 private:
  int cwd_ = -1;
  int saved_out_ = -1;
  int saved_err_ = -1;
  bool ok_ = false;
};

bool ends_with(const std::string& s, std::string_view tail) {
  // The length test must come first, because the subtraction of unsigned sizes would wrap for a
  // text shorter than the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int run_body(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = as_text(data, size);
  // Either byte ends the options part, and the first one found decides the kind of run. Later
  // separator bytes belong to the input file.
  const char seps[] = {static_cast<char>(kRunSeparator), static_cast<char>(kRunSeparatorHtml)};
  const auto sep = bytes.find_first_of(std::string_view(seps, 2));
  // Before the separator: the options file (none when empty). After it: the input file (none
  // without a separator).
  const std::string options = bytes.substr(0, sep);
  const bool has_input = sep != std::string::npos;
  const std::string input = has_input ? bytes.substr(sep + 1) : std::string();
  dv98::RunExtras extras;
  // has_input guards the index, since sep is npos when no separator was found.
  extras.html = has_input && bytes[sep] == seps[1];
  if (line_count(input) > kMaxRecordLines + 5) return 0;

  Scratch& s = scratch();
  // An earlier input may have thrown before its own cleanup, and files left over from it would be
  // taken for output of this run.
  Scratch::clear_dir(s.work());
  // The two parts treat emptiness differently: an empty options part means that the file does not
  // exist, while an input part that is empty after a separator gives a file of zero length.
  if (!options.empty()) write_file(s.work() + "/nephel_options.txt", options);
  if (has_input) write_file(s.work() + "/deciview24.dat", input);

  // Starts outside the permitted exit codes, so a status that was never set could not pass the
  // check below.
  int status = -1;
  {
    RunContext ctx(s.work(), s.stdout_path());
    check(ctx.ok(), "cannot set up the run directory and descriptors");
    dv98::Terminal term;
    status = dv98::run_program(term, extras);
    // Must happen inside the block: when ctx ends, standard output is put back, and text flushed
    // later would miss the file that is read below.
    term.flush();
  }
  check(status == 0 || status == 1 || status == 2, "exit status outside 0..2");

  // Nothing was written beside the working directory.
  const std::vector<std::string> outer = Scratch::entries(s.outer());
  // entries returns sorted names, so this one order is enough. The output file lies beside work
  // and is expected there.
  check(outer == std::vector<std::string>({"stdout", "work"}),
        "the run created a file outside its working directory");

  const std::string console = read_file(s.stdout_path());
  std::vector<std::string> outputs;
  int pages = 0;
  for (const std::string& name : Scratch::entries(s.work())) {
    if (name == "nephel_options.txt" || name == "deciview24.dat") continue;
    const std::string content = read_file(s.work() + "/" + name);
    // Pages are counted apart and skip the rules for text output. Without the html extra, such a
    // file falls through and fails the .txt check.
    if (extras.html && ends_with(name, ".html") && name.find("_dv_view_") != std::string::npos) {
      ++pages;
      check(status != 0 || !content.empty(), "an empty page on a normal end: " + name);
      continue;
    }
    outputs.push_back(name);
    check(ends_with(name, ".txt"), "an output file name does not end in .txt: " + name);
    // An empty output file is allowed, also on a normal end; one with content must end its last
    // line.
    check(content.empty() || ends_with(content, "\r\n"),
          "an output file does not end with CR LF: " + name);
  }
  if (status == 0) {
    check(ends_with(console, "\n  \n processing complete\n  \n"),
          "a normal end without 'processing complete' last");
    check(outputs.size() == 2 || outputs.size() == 8, "a normal end without 2 or 8 output files");
    check(pages == (extras.html ? 1 : 0), "a normal end without its page");
  }
  // Comes after the contents have been read, because it removes the files while it looks at their
  // types.
  const std::vector<std::string> odd = Scratch::clear_dir(s.work());
  check(odd.empty(), "the run created something other than a regular file");
  return 0;
}

// ---------------------------------------------------------------------------------------------
// format

// Reads the input as a stream of little pieces; zeros past the end.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  template <class T>
  T raw() {
    unsigned char buf[sizeof(T)] = {};
    // The inner min keeps the subtraction from wrapping. With 3 bytes left and a double wanted, 3
    // are copied and the other 5 stay zero, so a short input still gives a defined value.
    const std::size_t n = std::min(sizeof(T), size_ - std::min(pos_, size_));
    if (n != 0) std::memcpy(buf, data_ + pos_, n);
    pos_ += n;
    T v;
    // Copying the bytes, not casting the pointer, works at any alignment and for any trivially
    // copyable T.
    std::memcpy(&v, buf, sizeof v);
    return v;
  }
  std::string_view rest() const {
    return pos_ >= size_
               ? std::string_view()
               : std::string_view(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

constexpr int kGuard = 16;

// Runs a field writer on a guarded buffer: it must return dst + w and touch nothing outside.
template <class Write>
std::string guarded(int w, Write&& write) {
  // The field sits between two guard strips of kGuard bytes. For w = 10 the buffer has 42 bytes
  // and the field takes 16 to 25.
  std::vector<char> buf(static_cast<std::size_t>(w + 2 * kGuard), '\x5A');
  char* dst = buf.data() + kGuard;
  char* end = write(dst);
  check(end == dst + w, "field writer did not return dst + w");
  for (int i = 0; i < kGuard; ++i) {
    check(buf[static_cast<std::size_t>(i)] == '\x5A' &&
              buf[static_cast<std::size_t>(kGuard + w + i)] == '\x5A',
          "field writer wrote outside its field");
  }
  return std::string(dst, static_cast<std::size_t>(w));
}

bool all_of(const std::string& s, char c) {
  // True for an empty string as well, which check_fixed relies on when "Inf" or "NaN" fills its
  // field and no blanks are left to test.
  return std::all_of(s.begin(), s.end(), [c](char x) { return x == c; });
}

// The field without its leading blanks; checks that only blanks lead.
std::string_view trimmed(const std::string& s) {
  // The result is a view into s, so s must outlive it. A field of blanks alone gives an empty
  // view.
  const auto first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string_view() : std::string_view(s).substr(first);
}

void check_fixed(double x, int w, int d) {
  // Non-finite values have their own form and end the check early. A finite value is compared with
  // an exact reference, and then its shape, width rules and error are derived from a very wide
  // field, so a mistake in the reference would show too.
  const std::string f = guarded(w, [&](char* p) { return dv98::put_fixed(p, x, w, d); });
  if (!std::isfinite(x)) {
    const std::string_view word = std::isnan(x) ? "NaN" : "Inf";
    const std::string text = (std::signbit(x) ? "-" : "") + std::string(word);
    // The sign counts in the width: "Inf" fits in 3 columns, while "-Inf" gives three asterisks
    // there.
    if (static_cast<int>(text.size()) > w) {
      check(all_of(f, '*'), "put_fixed: non-finite too wide but not asterisks");
    } else {
      check(f.substr(0, text.size()) == text && all_of(f.substr(text.size()), ' '),
            "put_fixed: non-finite value not left-justified " + text);
    }
    return;
  }
  check(f == dv98::test::reference_fixed(x, w, d),
        "put_fixed: '" + f + "' differs from the exact rounding '" +
            dv98::test::reference_fixed(x, w, d) + "' (w=" + std::to_string(w) +
            " d=" + std::to_string(d) + ")");
  // The same value in a field wide enough for anything: the digits do not depend on w.
  constexpr int kWide = 400;
  // 400 columns suffice for each value tried: the largest double has 309 digits before the point,
  // and a sign, the point and at most 30 decimals bring that to 341.
  const std::string wide = guarded(kWide, [&](char* p) { return dv98::put_fixed(p, x, kWide, d); });
  const std::string_view core_text = trimmed(wide);
  check(!core_text.empty(), "put_fixed: blank field");
  // Shape: [-][digits].digits with exactly d digits after the point.
  std::size_t i = 0;
  const bool neg = core_text[0] == '-';
  if (neg) ++i;
  const std::size_t point = core_text.find('.');
  // A point must exist and may not stand before the sign. The length after it is computed next,
  // and that would be wrong for npos.
  check(point != std::string_view::npos && point >= i, "put_fixed: no point");
  check(core_text.size() - point - 1 == static_cast<std::size_t>(d), "put_fixed: not d decimals");
  for (std::size_t k = i; k < core_text.size(); ++k) {
    check(k == point || (core_text[k] >= '0' && core_text[k] <= '9'),
          "put_fixed: a character other than a digit, point or sign");
  }
  // One zero before the point is fine, as in "0.5". With two or more digits there the first must
  // not be zero, so "05.0" fails.
  check(point <= i + 1 || core_text[i] != '0', "put_fixed: leading zeros in the integer part");
  const bool zero = core_text.find_first_of("123456789") == std::string_view::npos;
  // With 3 decimals -0.0004 must appear as "0.000", although the value itself is negative.
  check(!(neg && zero), "put_fixed: a sign on a value that rounds to zero");
  // The leading zero before the point is optional; it is dropped when the column is short.
  const bool lead_zero = point == i + 1 && core_text[i] == '0';
  // core is the least width that holds the value. "-0.250" has a core of 5: width 4 gives
  // asterisks, 5 gives "-.250", 6 gives "-0.250".
  const auto core = static_cast<int>(core_text.size()) - (lead_zero ? 1 : 0);
  if (core > w) {
    check(all_of(f, '*'), "put_fixed: too wide but not asterisks");
  } else {
    // Blanks, the sign, the leading zero when a column is free, then the digits and point.
    std::string expect(static_cast<std::size_t>(w - core), ' ');
    // The optional zero takes the place of one blank, so the total stays w. For "-0.250" in 8
    // columns, 3 blanks become 2, and sign, zero and ".250" make up the other 6.
    if (lead_zero && core < w) expect.pop_back();
    if (neg) expect += '-';
    if (lead_zero && core < w) expect += '0';
    expect += core_text.substr(i + (lead_zero ? 1 : 0));
    check(f == expect, "put_fixed: field differs from the wide form ('" + f + "' vs '" + wide +
                           "', w=" + std::to_string(w) + " d=" + std::to_string(d) + ")");
    // The value the field shows lies within half a unit of the last decimal of x, or within
    // the 16-significant-digit limit.
    const long double shown = std::strtold(std::string(core_text).c_str(), nullptr);
    const long double err = std::fabs(shown - static_cast<long double>(x));
    const long double unit = std::pow(10.0L, -d);
    // The first part allows half a unit of the last decimal, with a little room for the inexact
    // power of ten. The second matters for large values: at 1e20 it allows 1e5, since the digits
    // beyond the sixteenth are not all shown.
    check(err <= unit * 0.5000001L + std::fabs(static_cast<long double>(x)) * 1e-15L,
          "put_fixed: shown value is not x rounded (" + std::string(core_text) + ")");
  }
}

void check_int(std::int64_t v, int w) {
  const std::string f = guarded(w, [&](char* p) { return dv98::put_int(p, v, w); });
  const std::string text = std::to_string(v);
  // The minus sign takes a column, so -12 in width 2 must give two asterisks.
  if (static_cast<int>(text.size()) > w) {
    check(all_of(f, '*'), "put_int: too wide but not asterisks");
  } else {
    check(f == std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text,
          "put_int: wrong field for " + text);
  }
}

// Holds the compile-time form against put_fixed, which check_fixed in turn measures against the
// exact rounding. Both go through guarded, so each must also stay inside its W columns.
template <int W, int D>
void same_fixed(double x) {
  const std::string a = guarded(W, [&](char* p) { return dv98::put_fixed_w<W, D>(p, x); });
  const std::string b = guarded(W, [&](char* p) { return dv98::put_fixed(p, x, W, D); });
  check(a == b, "put_fixed_w<" + std::to_string(W) + "," + std::to_string(D) + "> '" + a +
                    "' differs from put_fixed '" + b + "'");
}

template <int W>
void same_int(std::int64_t v) {
  const std::string a = guarded(W, [&](char* p) { return dv98::put_int_w<W>(p, v); });
  const std::string b = guarded(W, [&](char* p) { return dv98::put_int(p, v, W); });
  check(a == b, "put_int_w<" + std::to_string(W) + "> differs from put_int");
}

void check_console(double x) {
  const std::string t64 = dv98::real64_text(x);
  // Converting a finite double beyond the float range is undefined in C++, so such values skip the
  // float text and use a fixed harmless one. Infinity and NaN convert and are kept.
  const bool fits_float =
      !std::isfinite(x) || std::fabs(x) <= static_cast<double>(std::numeric_limits<float>::max());
  const std::string t32 = fits_float ? dv98::real32_text(static_cast<float>(x)) : "0.0";
  for (const std::string* t : {&t64, &t32}) {
    check(!t->empty() && t->find_first_not_of("0123456789.-+EINafinty") == std::string::npos,
          "console text has odd characters: " + *t);
  }
  if (std::isfinite(x)) {
    // Read back in extended precision: 16 digits of the largest double lie beyond it.
    const long double lx = x;
    const long double back = std::strtold(t64.c_str(), nullptr);
    // The margin is relative to the value, so for x = 0 it is 0 and the text must read back as
    // exactly zero.
    check(std::fabs(back - lx) <= std::fabs(lx) * 1e-15L, "real64_text does not read back: " + t64);
    // Only values within the float range convert to float.
    if (std::fabs(x) <= static_cast<double>(std::numeric_limits<float>::max())) {
      // The text is compared with x after narrowing to float, since the narrowing alone already
      // changes values such as 0.1 by more than the margin allows.
      const auto xf = static_cast<double>(static_cast<float>(x));
      const long double back32 = std::strtold(t32.c_str(), nullptr);
      check(std::fabs(back32 - xf) <= std::fabs(static_cast<long double>(xf)) * 1e-8L,
            "real32_text does not read back: " + t32);
    }
  }
}

void check_readers(std::string_view field, int implied) {
  // At 18 characters an integer field cannot leave the range of int64, whose largest value has 19
  // digits.
  if (field.size() > 18) field = field.substr(0, 18);
  std::int64_t iv = 0;
  // The plain readers may refuse a field, and then nothing is compared. When they accept one, they
  // must give what the general reader gives, for reals to the last bit.
  if (dv98::plain_int_field(field.data(), field.size(), iv)) {
    check(iv == dv98::read_int_text(field), "plain_int_field differs from read_int_text");
  }
  double rv = 0.0;
  if (dv98::plain_real_field(field.data(), field.size(), implied, rv)) {
    check(same_bits(rv, dv98::read_real_text(field, implied)),
          "plain_real_field differs from read_real_text for '" + std::string(field) + "'");
  }
  // The general readers on any text: every invalid byte is reported at its own offset.
  std::size_t reported = 0;
  dv98::read_real_text(field, implied, [&](std::size_t off, unsigned char c) {
    ++reported;
    check(off < field.size() && static_cast<unsigned char>(field[off]) == c,
          "read_real_text: invalid byte reported at a wrong offset");
  });
  dv98::read_int_text(field, [&](std::size_t off, unsigned char c) {
    ++reported;
    check(off < field.size() && static_cast<unsigned char>(field[off]) == c,
          "read_int_text: invalid byte reported at a wrong offset");
  });
  // Two readers share the counter and each may report a byte once, hence twice the length.
  check(reported <= 2 * field.size(), "readers: more invalid bytes than bytes");
}

int format_body(const std::uint8_t* data, std::size_t size) {
  // The order of the reads below fixes the meaning of the input: 8 bytes of x, one each for w and
  // d, 8 of v, one each for wi and implied, then text from byte 20 on. Changing the order gives
  // saved inputs another meaning.
  Bytes in(data, size);
  const auto x = in.raw<double>();
  // The remainders keep the sizes in range: w is 1..48, so a byte of 57 gives 1 + 9 = 10, and d
  // below is 0..30. A width of 0 never occurs.
  const int w = 1 + in.u8() % 48;
  const int d = in.u8() % 31;
  const auto v = in.raw<std::int64_t>();
  const int wi = 1 + in.u8() % 24;
  const int implied = in.u8() % 16;

  check_fixed(x, w, d);
  // The same value at the widths and decimals the output files use.
  same_fixed<10, 3>(x);
  same_fixed<10, 6>(x);
  same_fixed<10, 8>(x);
  same_fixed<7, 3>(x);
  same_fixed<7, 4>(x);
  check_fixed(x, 10, 3);
  check_fixed(x, 7, 4);

  check_int(v, wi);
  same_int<2>(v);
  same_int<4>(v);
  same_int<5>(v);
  same_int<8>(v);
  // Small integers, the common case of the fixed-width writers.
  const auto small = static_cast<std::int64_t>(static_cast<std::int16_t>(v & 0xFFFF));
  same_int<2>(small);
  same_int<4>(small);
  // The three bits above those 16 choose a width of 1 to 8. For v = 0x30005 the number is 5 and
  // the width 1 + 3 = 4.
  check_int(small, 1 + static_cast<int>((v >> 16) & 7));

  const std::string_view text = in.rest();
  const std::string a = guarded(wi, [&](char* p) { return dv98::put_alpha(p, text, wi); });
  // A text of exactly wi characters goes this way and fills the field. A shorter one is padded on
  // the left, so "AB" in 4 columns gives two blanks and then "AB".
  if (text.size() >= static_cast<std::size_t>(wi)) {
    check(a == text.substr(0, static_cast<std::size_t>(wi)), "put_alpha: not the first w chars");
  } else {
    check(a == std::string(static_cast<std::size_t>(wi) - text.size(), ' ') + std::string(text),
          "put_alpha: not right-justified");
  }

  check_console(x);
  check_readers(text, implied);
  // The text read as a number, and written back.
  const double read_back =
      dv98::read_real_text(text.substr(0, std::min<std::size_t>(text.size(), 40)), implied);
  // Numbers read from text are often short decimals such as 0.125, a tie when written with 2
  // decimals, which eight arbitrary bytes seldom produce.
  check_fixed(read_back, w, d);
  same_fixed<10, 3>(read_back);
  same_fixed<7, 4>(read_back);
  check_console(read_back);
  return 0;
}

template <class Body>
int bounded(const std::uint8_t* data, std::size_t size, Body&& body) {
  // An input over the limit counts as a normal pass and its body is not called, so the bodies may
  // rely on at most kMaxInputBytes bytes.
  if (size > kMaxInputBytes) return 0;
  return body(data, size);
}

}  // namespace

int fuzz_options(const std::uint8_t* data, std::size_t size) {
  return bounded(data, size, options_body);
}

int fuzz_input(const std::uint8_t* data, std::size_t size) {
  return bounded(data, size, input_body);
}

int fuzz_run(const std::uint8_t* data, std::size_t size) { return bounded(data, size, run_body); }

int fuzz_format(const std::uint8_t* data, std::size_t size) {
  return bounded(data, size, format_body);
}

}  // namespace dv98fuzz
