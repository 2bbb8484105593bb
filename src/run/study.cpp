#include "run/study.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/errors.h"
#include "output/study_row.h"
#include "run/process_pool.h"
#include "run/row_exchange.h"
#include "run/run.h"
#include "run/summary_files.h"

namespace dv98 {
namespace {

// What the run's row says of how it ended.
void note_end(const Terminal& term, int status, StudyRow& row) {
  row.status = status;
  row.message = status == 0 ? "" : term.end_message();
  row.warnings = term.warning_count();
  row.warning_lines.clear();
  for (const std::string& line : term.warning_lines()) {
    constexpr std::string_view kHead = "dv98: ";
    row.warning_lines.push_back(line.substr(0, kHead.size()) == kHead ? line.substr(kHead.size())
                                                                      : line);
  }
}

// The run of one directory, as its child process does it; returns the exit status.
int run_directory(const std::string& dir, bool html, const char* version, StudyRow& row) {
  Terminal term;
  int status = 0;
  struct stat st {};
  int err = 0;
  if (::stat(dir.c_str(), &st) != 0) {
    err = errno;
  } else if (!S_ISDIR(st.st_mode)) {
    err = ENOTDIR;
  } else if (::access(dir.c_str(), X_OK) != 0) {
    err = errno;
  }
  if (err != 0) {
    term.error(dir + ": cannot enter the run directory: " + std::strerror(err));
    status = 2;
  } else {
    RunExtras extras;
    extras.html = html;
    extras.version = version;
    extras.dir = dir.back() == '/' ? dir : dir + "/";
    extras.row = &row;
    status = run_program(term, extras);
  }
  term.flush();
  note_end(term, status, row);
  return status;
}

// The row of a child that ended: the one it handed over, or, for a run that died or handed
// none, a failure of status 2 whose message is also added to the run's standard error.
StudyRow row_of(const std::string& dir, ChildEnd& end) {
  StudyRow row;
  const bool read = decode_row(end.handed, row);
  const int ws = end.wait_status;
  if (WIFSIGNALED(ws) || !read) {
    row = StudyRow{};
    row.status = 2;
    row.message = WIFSIGNALED(ws) ? dir + ": the run ended by signal " +
                                        std::to_string(WTERMSIG(ws)) + " (" +
                                        ::strsignal(WTERMSIG(ws)) + ")"
                                  : dir + ": the run ended without its summary (exit status " +
                                        std::to_string(WEXITSTATUS(ws)) + ")";
    end.err += "dv98: " + row.message + "\n";
  }
  row.directory = dir;
  return row;
}

// Two names of one directory (a link, "a" and "../x/a") would have two runs write the same
// files at once: refused, with the message in `error`.
bool distinct_directories(const std::vector<std::string>& dirs, std::string& error) {
  std::map<std::pair<dev_t, ino_t>, std::string> seen;
  for (const std::string& d : dirs) {
    struct stat st {};
    if (::stat(d.c_str(), &st) != 0) continue;  // the run itself reports it
    const auto [it, fresh] = seen.emplace(std::make_pair(st.st_dev, st.st_ino), d);
    if (!fresh) {
      error = "run directories '" + it->second + "' and '" + d + "' are the same directory";
      return false;
    }
  }
  return true;
}

}  // namespace

int run_study(const Arguments& args, const char* version) {
  std::vector<StudyRow> rows;
  int status = 0;
  if (args.dirs.empty() && args.summary_form == SummaryForm::kNone) {
    // The working directory's run, exactly as without arguments.
    Terminal term;
    RunExtras extras;
    extras.html = args.html;
    extras.version = version;
    const int run_status = run_program(term, extras);
    term.flush();
    return run_status;
  }
  if (args.dirs.empty()) {
    // The working directory's run, with its row in the summary.
    Terminal term;
    StudyRow row;
    row.directory = ".";
    RunExtras extras;
    extras.html = args.html;
    extras.version = version;
    extras.row = &row;
    status = run_program(term, extras);
    term.flush();
    note_end(term, status, row);
    rows.push_back(std::move(row));
  } else {
    std::string error;
    if (!distinct_directories(args.dirs, error)) {
      write_fd(STDERR_FILENO, "dv98: " + error + "\n");
      return 2;
    }
    const auto jobs = static_cast<std::size_t>(args.jobs > 0 ? args.jobs : cores_available());
    rows.resize(args.dirs.size());
    try {
      run_children(
          args.dirs, jobs,
          [&](std::size_t i, std::string& handed) {
            StudyRow row;
            row.directory = args.dirs[i];
            const int s = run_directory(args.dirs[i], args.html, version, row);
            handed = encode_row(row);
            return s;
          },
          [&](std::size_t i, ChildEnd& end) { rows[i] = row_of(args.dirs[i], end); });
    } catch (const FileLayerError& e) {
      write_fd(STDERR_FILENO, std::string("dv98: ") + e.what() + "\n");
      return 2;
    }
    for (const StudyRow& r : rows) status = std::max(status, r.status);
  }
  if (!write_summary(args.summary, args.summary_form, rows)) status = 2;
  return status;
}

}  // namespace dv98
