// The stamps of a run's row and the test of whether it is up to date: a stamp line is
// "SIZE SECONDS.NANOSECONDS NAME", taken by stat(2) of NAME in the run's directory, so that a
// file rewritten, touched, replaced or removed since shows.
#include "study/resume.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/warnings.h"
#include "study/arguments.h"

namespace dv98 {
namespace {

// A file's path in the run directory `dir`.
std::string in_dir(const std::string& dir, const std::string& name) {
  // With `dir` "runs" or "runs/" and `name` "a.csv" the result is "runs/a.csv" either way; an
  // empty `dir` must not gain a slash, which would make the path absolute.
  if (dir.empty() || dir == ".") return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The stamp line of one file: its size, its time of change to the nanosecond and its name;
// false where it cannot be found.
bool stamp_line(const std::string& dir, const std::string& name, std::string& line) {
  struct stat st {};
  // stat follows symbolic links, so a link is stamped with the size and time of the file it points
  // to.
  if (::stat(in_dir(dir, name).c_str(), &st) != 0) return false;
  char when[64];
  // The nanoseconds are padded to nine digits, so 5 s and 40 ns give "5.000000040".
  std::snprintf(when, sizeof when, "%lld.%09ld", static_cast<long long>(st.st_mtim.tv_sec),
                static_cast<long>(st.st_mtim.tv_nsec));
  // The name goes last because it may hold blanks itself: stale_reason takes all that follows the
  // second blank as the name.
  line = std::to_string(static_cast<long long>(st.st_size)) + " " + when + " " + name;
  return true;
}

}  // namespace

// The order of the options is fixed, as stale_reason compares the whole text, and
// read_dv98_summary relies on the version coming first, followed by a blank or the end.
std::string call_stamp(const char* version, bool by_year, bool html, const std::string& baseline) {
  std::string s = std::string("dv98 ") + version;
  if (by_year) s += " --by-year";
  if (html) s += " --html";
  if (!baseline.empty()) s += " --baseline " + baseline;
  return s;
}

std::vector<std::string> file_stamps(const std::string& dir,
                                     const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) {
    std::string line;
    // A file without a stamp is skipped, so the result can be shorter than `names` and its indexes
    // need not match.
    if (stamp_line(dir, n, line)) out.push_back(std::move(line));
  }
  return out;
}

bool read_dv98_summary(const std::string& file, const char* version, SummaryForm form,
                       SummaryRead& out, std::string& error) {
  const std::string shown = in_quotes(file);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = shown + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = shown + ": cannot be read";
    return false;
  }
  SummaryFault fault;
  const bool read = form == SummaryForm::kJson ? read_summary_json(text.str(), out, fault)
                                               : read_summary_csv(text.str(), out, fault);
  const char* what = form == SummaryForm::kJson ? "JSON" : "CSV";
  if (!read) {
    error = shown;
    error += ": ";
    if (fault.line > 0) error += "line " + std::to_string(fault.line) + ": ";
    switch (fault.kind) {
      case SummaryFault::kOtherColumns:
        error += "a summary of another version of dv98 (" + fault.what + ")";
        break;
      case SummaryFault::kCutShort:
        error += "cut short: its last row is incomplete";
        break;
      case SummaryFault::kNotSummary:
      case SummaryFault::kBadRow:
        error += std::string("not a dv98 ") + what + " summary (" + fault.what + ")";
        break;
    }
    return false;
  }
  const std::string ours = std::string("dv98 ") + version;
  for (const StudyRow& r : out.runs) {
    // The blank after the version is part of the comparison: with `ours` "dv98 1.2", the stamp
    // "dv98 1.2 --html" passes but "dv98 1.20" does not. One row that fails refuses the whole
    // summary.
    if (r.stamp_call == ours || r.stamp_call.compare(0, ours.size() + 1, ours + " ") == 0) continue;
    const bool dv98 = r.stamp_call.rfind("dv98 ", 0) == 0;
    // The search starts at 5, just past "dv98 ", so "dv98 1.1 --html" is shown as "dv98 1.1";
    // without options no blank is found and the whole stamp is shown.
    error = shown + ": a summary written by " +
            (dv98 ? shown_text(r.stamp_call.substr(0, r.stamp_call.find(' ', 5)), false)
                  : std::string("another program")) +
            ", not by " + ours;
    return false;
  }
  return true;
}

bool read_resume_summary(const std::string& file, const char* version, SummaryRead& out,
                         bool& exists, std::string& error) {
  exists = false;
  struct stat st {};
  // Only ENOENT counts as absent. After another stat failure the reading below is still tried, so
  // that the trouble is reported rather than taken for a first run.
  if (::stat(file.c_str(), &st) != 0 && errno == ENOENT) return true;
  exists = true;
  if (read_dv98_summary(file, version, summary_form_of(file), out, error)) return true;
  error +=
      "; --resume reuses only the rows of a summary this dv98 wrote: remove it, or give "
      "another --summary file, to run every run";
  return false;
}

std::string stale_reason(const StudyRow& old, const std::vector<std::string>& old_labels,
                         const std::string& dir, const std::vector<std::string>& labels,
                         const std::vector<std::string>& now_labels, const std::string& stamp) {
  // 128 plus the signal number: 130 for SIGINT (2), 143 for SIGTERM (15). This comes before the
  // next test, which would call them failed.
  if (old.status == 130 || old.status == 143) return "interrupted";
  if (old.status != 0 && old.status != 1) return "failed, status " + std::to_string(old.status);
  if (old.stamp_call != stamp) return "other options";
  if (old_labels != now_labels || old.labels != labels) return "other labels";
  // With no stamps the loop below would check nothing and the row would pass as up to date.
  if (old.stamp_files.empty()) return "no file stamps";
  for (const std::string& line : old.stamp_files) {
    const std::size_t a = line.find(' ');
    // When the first blank is missing, npos is carried over, so one test of `b` covers both.
    const std::size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (b == std::string::npos) return "no file stamps";
    const std::string name = line.substr(b + 1);
    std::string now;
    if (!stamp_line(dir, name, now)) return in_quotes(name) + " is gone";
    // The stamp is taken anew and compared as text, so any difference counts, an older time as
    // well as a newer one.
    if (now != line) return in_quotes(name) + " changed";
  }
  return "";
}

}  // namespace dv98
