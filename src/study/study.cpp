// The study sequence: the checks before any run, the pool of runs, the rows of runs that
// ended, failed or were interrupted, the summary files and the closing lines. The status of
// the study is the highest of its runs', or 128 + the signal that interrupted it.
#include "study/study.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/errors.h"
#include "base/warnings.h"
#include "input/input_file.h"
#include "run/diagnostics.h"
#include "run/options.h"
#include "run/run.h"
#include "study/process_pool.h"
#include "study/progress.h"
#include "study/resume.h"
#include "study/row_exchange.h"
#include "study/sample_sheet.h"
#include "study/study_checks.h"
#include "study/summary_files.h"
#include "summary/improvements.h"
#include "summary/study_row.h"

namespace dv98 {
namespace {

// What the run's row says of how it ended.
void note_end(const Terminal& term, int status, StudyRow& row) {
  row.status = status;
  row.message = status == 0 ? "" : term.end_message();
  row.warnings = term.warning_count();
  row.warning_lines.clear();
  for (const std::string& line : term.warning_lines()) {
    row.warning_lines.push_back(without_program_name(line));
  }
}

// The run of one directory, as its child process does it, with the study's extras; returns
// the exit status. An empty `dir` is the working directory's run, exactly as without
// arguments.
int run_directory(const std::string& dir, const RunExtras& base, StudyRow& row) {
  // The inputs' stamps, taken before the run reads them; the written files', once it ended.
  const std::string at = dir.empty() ? "." : dir;
  const std::vector<std::string> inputs = file_stamps(at, {kOptionsFile, kInputFile});
  Terminal term;
  int status = 0;
  struct stat st {};
  int err = 0;
  if (dir.empty()) {
    RunExtras extras = base;
    extras.row = &row;
    status = run_program(term, extras);
  } else if (::stat(dir.c_str(), &st) != 0) {
    err = errno;
  } else if (!S_ISDIR(st.st_mode)) {
    err = ENOTDIR;
  } else if (::access(dir.c_str(), X_OK) != 0) {
    err = errno;
  }
  if (err != 0) {
    term.error(in_quotes(dir) + ": cannot enter the run directory: " + std::strerror(err));
    status = 2;
  } else if (!dir.empty()) {
    RunExtras extras = base;
    extras.dir = dir.back() == '/' ? dir : dir + "/";
    extras.row = &row;
    status = run_program(term, extras);
  }
  term.flush();
  note_end(term, status, row);
  row.stamp_files = inputs;
  for (std::string& line : file_stamps(at, row.written)) row.stamp_files.push_back(std::move(line));
  return status;
}

// The name of an interrupting signal, as the messages give it.
std::string signal_name(int sig) { return sig == SIGTERM ? "SIGTERM" : "SIGINT"; }

// The row of a run that an interruption of the study left without its end: stopped while it
// ran, or never started. Its status is that of a process ended by the signal, 128 + its
// number; it holds no results.
StudyRow interrupted_row(const std::string& dir, int sig, bool started) {
  StudyRow row;
  row.directory = dir;
  row.status = 128 + sig;
  row.message = started
                    ? in_quotes(dir) + ": the run was stopped by " + signal_name(sig) +
                          " before it ended; run it again for its results"
                    : in_quotes(dir) + ": the run was not started: the study was interrupted by " +
                          signal_name(sig);
  return row;
}

// Whether a child was stopped by the study's interruption: it died by the signal passed on
// (or by the other one of the two), after the study was interrupted.
bool stopped_by_interrupt(const ChildEnd& end) {
  const int ws = end.wait_status;
  return end.interrupt != 0 && WIFSIGNALED(ws) &&
         (WTERMSIG(ws) == SIGINT || WTERMSIG(ws) == SIGTERM);
}

// A run's failure that the study itself finds: the row says it, and the run's standard error
// shows it.
void fail_row(StudyRow& row, ChildEnd& end, const std::string& message) {
  row.status = 2;
  row.message = message;
  end.err += "dv98: " + message + "\n";
}

// The row of a child that ended: the one it handed over, or, for a run that could not be
// started, died or handed none, a failure of status 2 whose message is also added to the
// run's standard error. A run stopped by the study's interruption has the row of an
// interrupted run. A run whose console could not be read back keeps its results, with
// status 2: what it showed is lost. `jobs` is the number of runs at once asked for.
StudyRow row_of(const std::string& dir, ChildEnd& end, std::size_t jobs) {
  StudyRow row;
  row.directory = dir;
  const std::string named = in_quotes(dir);
  if (!end.not_started.empty()) {
    fail_row(row, end,
             named + ": the run could not be started: " + end.not_started +
                 "; the limits on open files and processes allow fewer than " +
                 std::to_string(jobs) + " runs at once: give a smaller -j");
    return row;
  }
  if (stopped_by_interrupt(end)) return interrupted_row(dir, end.interrupt, true);
  const int ws = end.wait_status;
  if (!end.handed_unread.empty()) {
    fail_row(row, end,
             named + ": the study could not read the run's summary row: " + end.handed_unread +
                 "; run it again for its results");
    return row;
  }
  const bool read = decode_row(end.handed, row);
  if (WIFSIGNALED(ws) || !read) {
    row = StudyRow{};
    fail_row(row, end,
             WIFSIGNALED(ws) ? named + ": the run ended by signal " + std::to_string(WTERMSIG(ws)) +
                                   " (" + ::strsignal(WTERMSIG(ws)) + ")"
                             : named + ": the run ended without its summary (exit status " +
                                   std::to_string(WEXITSTATUS(ws)) + ")");
  } else if (!end.console_unread.empty()) {
    fail_row(row, end,
             named + ": the run's console could not be read back: " + end.console_unread +
                 "; its output and messages may be cut short");
  }
  row.directory = dir;
  return row;
}

// The line that ends an interrupted study's console: the signal, the runs it stopped (by
// name) and how many were not started.
std::string interrupted_line(int sig, const std::vector<std::string>& dirs,
                             const std::vector<bool>& stopped_runs, const PoolEnd& pool) {
  std::string stopped;
  std::int64_t n_stopped = 0;
  std::int64_t n_unstarted = 0;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    if (!pool.started[i]) {
      ++n_unstarted;
    } else if (stopped_runs[i]) {
      stopped += (n_stopped++ == 0 ? "" : ", ") + in_quotes(dirs[i]);
    }
  }
  std::string line =
      "dv98: interrupted by " + signal_name(sig) + ": " + counted(n_stopped, "run") + " stopped";
  if (n_stopped > 0) line += " (" + stopped + ")";
  line += ", " + std::to_string(n_unstarted) + " not started";
  if (n_stopped + n_unstarted > 0) {
    line += "; their summary rows have status " + std::to_string(128 + sig);
  }
  return line + "\n";
}

// SIGINT, SIGTERM and SIGHUP held back while the summary files are written, so that a signal
// cannot cut one short, leave its temporary or leave the next ones unwritten: a signal that
// comes meanwhile is taken (SIGINT, SIGTERM) or takes its action (SIGHUP) once every file is
// in place.
class SignalsHeldForWriting {
 public:
  SignalsHeldForWriting() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeldForWriting() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeldForWriting(const SignalsHeldForWriting&) = delete;
  SignalsHeldForWriting& operator=(const SignalsHeldForWriting&) = delete;

  // The SIGINT or SIGTERM that came meanwhile (taking it), or 0. One the caller ignores is
  // left to be ignored.
  int take_pending() {
    sigset_t wanted;
    sigemptyset(&wanted);
    for (const int sig : {SIGINT, SIGTERM}) {
      struct sigaction act {};
      if (::sigaction(sig, nullptr, &act) == 0 && (act.sa_flags & SA_SIGINFO) == 0 &&
          act.sa_handler == SIG_IGN) {
        continue;
      }
      if (sigismember(&before_, sig) == 0) sigaddset(&wanted, sig);
    }
    const timespec now{0, 0};
    for (;;) {
      const int sig = ::sigtimedwait(&wanted, nullptr, &now);
      if (sig > 0) return sig;
      if (errno != EINTR) return 0;
    }
  }

 private:
  sigset_t before_;
};

// A file name as the closing line names it: as it is where it reads plainly, else in quotes
// (a blank, a comma or a quote in it, or a control byte).
std::string listed_name(const std::string& path) {
  const bool plain =
      path.find_first_of(" ,'\"") == std::string::npos && shown_text(path, false) == path;
  return plain ? path : in_quotes(path);
}

// The line that ends a study of more than one run: how many runs ended normally, stopped at
// one of their own stops, failed and were interrupted (each count shown where it is not 0),
// the runs without a baseline (where the study names one and there are such runs), and the
// summary files written.
std::string closing_line(const std::vector<StudyRow>& rows, const std::vector<SummaryFile>& asked,
                         const std::vector<std::string>& written) {
  std::int64_t normal = 0;
  std::int64_t stopped = 0;
  std::int64_t failed = 0;
  std::int64_t interrupted = 0;
  int interrupt_status = 0;
  for (const StudyRow& r : rows) {
    if (r.status == 0) {
      ++normal;
    } else if (r.status == 1) {
      ++stopped;
    } else if (r.status >= 128) {
      ++interrupted;
      interrupt_status = r.status;
    } else {
      ++failed;
    }
  }
  std::vector<std::string> parts;
  if (normal > 0) parts.push_back(std::to_string(normal) + " ended normally");
  if (stopped > 0) parts.push_back(std::to_string(stopped) + " stopped (status 1)");
  if (failed > 0) parts.push_back(std::to_string(failed) + " failed (status 2)");
  if (interrupted > 0) {
    parts.push_back(std::to_string(interrupted) + " interrupted (status " +
                    std::to_string(interrupt_status) + ")");
  }
  std::string line = "dv98: " + counted(static_cast<std::int64_t>(rows.size()), "run") + ":";
  for (std::size_t k = 0; k < parts.size(); ++k) line += (k == 0 ? " " : ", ") + parts[k];
  // Compared with a baseline: the runs that have none, whose improvements are empty.
  if (const std::size_t without = runs_without_baseline(rows); without > 0) {
    line += "; " + std::to_string(without) + " without a baseline in the sheet";
  }
  if (!written.empty()) {
    line += "; wrote";
    for (std::size_t k = 0; k < written.size(); ++k) {
      line += (k == 0 ? " " : ", ") + listed_name(written[k]);
    }
  } else if (!asked.empty()) {
    line += "; wrote no summary";
  }
  return line + "\n";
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
      error = "run directories " + in_quotes(it->second) + " and " + in_quotes(d) +
              " are the same directory";
      return false;
    }
  }
  return true;
}

// A file's identity: the file itself where it exists, else its directory and name; false
// where neither can be found.
using FileKey = std::tuple<dev_t, ino_t, std::string>;
bool file_key(const std::string& path, FileKey& key) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    key = {st.st_dev, st.st_ino, ""};
    return true;
  }
  const std::filesystem::path p(path);
  const std::string parent = p.parent_path().empty() ? "." : p.parent_path().string();
  if (::stat(parent.c_str(), &st) != 0) return false;
  key = {st.st_dev, st.st_ino, p.filename().string()};
  return true;
}

// Two names of one summary file would have the second summary overwrite the first, and a
// summary written over the sample sheet would lose it: both refused, with the message in
// `error`.
bool distinct_summaries(const std::vector<SummaryFile>& files, const std::string& sheet,
                        std::string& error) {
  std::map<FileKey, std::string> seen;
  FileKey sheet_key;
  const bool has_sheet = !sheet.empty() && file_key(sheet, sheet_key);
  for (const SummaryFile& f : files) {
    FileKey key;
    if (!file_key(f.path, key)) continue;  // its writing reports it
    if (has_sheet && key == sheet_key) {
      error = "summary file '" + shown_text(f.path, false) + "' is the sample sheet '" +
              shown_text(sheet, false) + "'";
      return false;
    }
    const auto [it, fresh] = seen.emplace(key, f.path);
    if (!fresh) {
      error = "summary files '" + shown_text(it->second, false) + "' and '" +
              shown_text(f.path, false) + "' are the same file";
      return false;
    }
  }
  return true;
}

// The extras every run of the study shares: the page, the years, the version and the threads
// of each run (given, or the cores shared among the runs that run at once).
RunExtras study_extras(const Arguments& args, const char* version, std::size_t at_once) {
  RunExtras extras;
  extras.html = args.html;
  extras.by_year = args.by_year;
  extras.version = version;
  extras.threads = static_cast<unsigned>(
      args.threads > 0 ? args.threads
                       : std::max<int>(1, cores_available() /
                                              static_cast<int>(std::max<std::size_t>(at_once, 1))));
  return extras;
}

// The summary a resumed study reads: the first CSV or JSON file among the summaries that
// exists, in `from` ("" where none does), read into `out`. False, with the message in
// `error`, for one that cannot be read or that this dv98 did not write.
bool resume_source(const Arguments& args, const char* version, std::string& from, SummaryRead& out,
                   std::string& error) {
  from.clear();
  for (const SummaryFile& f : args.summaries) {
    if (f.form != SummaryForm::kCsv && f.form != SummaryForm::kJson) continue;
    bool exists = false;
    if (!read_resume_summary(f.path, version, out, exists, error)) return false;
    if (exists) {
      from = f.path;
      return true;
    }
  }
  return true;
}

// What the closing line of a resumed study adds: the summary it resumed from, the runs
// reused, and why each of the others ran.
std::string resumed_text(const std::string& from, const std::vector<std::string>& dirs,
                         const std::vector<std::string>& reasons) {
  if (from.empty()) return "nothing to resume from: no summary file was there yet";
  std::int64_t n_reused = 0;
  std::int64_t n_ran = 0;
  std::string why;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    if (reasons[i].empty()) {
      ++n_reused;
      continue;
    }
    why += (n_ran++ == 0 ? "" : ", ") + in_quotes(dirs[i]) + " (" + reasons[i] + ")";
  }
  std::string text =
      "resumed from " + listed_name(from) + ": " + counted(n_reused, "run") + " up to date, reused";
  text += n_ran == 0 ? ", none ran" : "; " + std::to_string(n_ran) + " ran: " + why;
  return text;
}

// Refuses a baseline the sheet's runs cannot have (improvements.h), before any run: false,
// with the message in `error`.
bool baseline_fits(const Arguments& args, const SampleSheet& sheet, std::string& error) {
  if (!args.baseline) return true;
  std::vector<StudyRow> runs(sheet.runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i].directory = sheet.runs[i].directory;
    runs[i].labels = sheet.runs[i].labels;
  }
  if (add_improvements(runs, sheet.labels, *args.baseline, error)) return true;
  error = in_quotes(args.study) + ": " + error;
  return false;
}

}  // namespace

std::pair<std::size_t, std::size_t> part_runs(std::size_t runs, const StudyPart& part) {
  using Wide = unsigned __int128;  // (K - 1) * runs cannot overflow
  const auto n = static_cast<Wide>(part.n);
  const auto first = static_cast<std::size_t>(static_cast<Wide>(part.k - 1) * runs / n);
  const auto last = static_cast<std::size_t>(static_cast<Wide>(part.k) * runs / n);
  return {first, last};
}

int run_study(const Arguments& args, const char* version) {
  std::vector<StudyRow> rows;
  int status = 0;
  std::string error;
  // What is sure to fail, or to lose a file, is refused before any run starts: one line,
  // status 2.
  const auto refuse = [&] {
    write_fd(STDERR_FILENO, "dv98: " + error + "\n");
    return 2;
  };
  for (const SummaryFile& f : args.summaries) {
    if (!summary_creatable(f.path, error)) return refuse();
  }
  if (!distinct_summaries(args.summaries, args.study, error)) return refuse();
  // The run directories: those given, or the sample sheet's with their labels.
  std::vector<std::string> dirs = args.dirs;
  std::vector<std::string> labels;
  std::vector<std::vector<std::string>> run_labels;
  if (!args.study.empty()) {
    SampleSheet sheet;
    if (!read_sample_sheet(args.study, sheet, error)) return refuse();
    if (!baseline_fits(args, sheet, error)) return refuse();
    labels = sheet.labels;
    for (SampleSheet::Run& run : sheet.runs) {
      dirs.push_back(run.directory);
      run_labels.push_back(std::move(run.labels));
    }
  }
  // A part: the whole list is checked as above, then cut to the part's runs (the working
  // directory's run alone, where none is named). A part without runs writes summaries
  // without rows.
  if (args.part) {
    const bool none_named = dirs.empty();
    if (!none_named && !distinct_directories(dirs, error)) {
      write_fd(STDERR_FILENO, "dv98: " + error + "\n");
      return 2;
    }
    const auto [first, last] = part_runs(none_named ? 1 : dirs.size(), *args.part);
    if (first == last) {
      for (const SummaryFile& f : args.summaries) {
        if (!write_summary(f.path, f.form, {}, labels)) status = 2;
      }
      return status;
    }
    if (!none_named) {
      const auto from = static_cast<std::ptrdiff_t>(first);
      const auto to = static_cast<std::ptrdiff_t>(last);
      dirs = std::vector<std::string>(dirs.begin() + from, dirs.begin() + to);
      if (!run_labels.empty()) {
        run_labels = std::vector<std::vector<std::string>>(run_labels.begin() + from,
                                                           run_labels.begin() + to);
      }
    }
  }
  if (dirs.empty() && args.summaries.empty()) {
    // The working directory's run, exactly as without arguments.
    Terminal term;
    const int run_status = run_program(term, study_extras(args, version, 1));
    term.flush();
    return run_status;
  }
  // Without directories, the working directory's run, with its row in the summary: in a
  // child process like a study's runs, so that an interruption still writes the summary.
  const bool here = dirs.empty();
  if (here) dirs.push_back(".");
  if (!here && !run_directories_present(dirs, error)) return refuse();
  if (!here && !distinct_directories(dirs, error)) return refuse();
  if (!summaries_apart_from_runs(args.summaries, dirs, error)) return refuse();
  const std::string stamp =
      call_stamp(version, args.by_year, args.html,
                 args.baseline ? args.baseline->label + "=" + args.baseline->value : std::string());
  rows.resize(dirs.size());
  // With --resume, the rows of the summary read back that are up to date stand for their
  // runs; only the others run.
  std::vector<std::string> reasons(dirs.size(), "");
  std::vector<bool> reused(dirs.size(), false);
  std::string resumed_from;
  if (args.resume) {
    SummaryRead before;
    if (!resume_source(args, version, resumed_from, before, error)) {
      write_fd(STDERR_FILENO, "dv98: " + error + "\n");
      return 2;
    }
    std::map<std::string, std::size_t> old_of;
    for (std::size_t k = 0; k < before.runs.size(); ++k)
      old_of.emplace(before.runs[k].directory, k);
    for (std::size_t i = 0; i < dirs.size(); ++i) {
      const auto it = old_of.find(dirs[i]);
      if (it == old_of.end()) {
        reasons[i] = "new";
        continue;
      }
      StudyRow& old = before.runs[it->second];
      const std::vector<std::string> none;
      reasons[i] = stale_reason(old, before.labels, dirs[i],
                                i < run_labels.size() ? run_labels[i] : none, labels, stamp);
      if (reasons[i].empty()) {
        rows[i] = std::move(old);
        reused[i] = true;
      }
    }
  }
  // The runs that go: every one, or those a resumed study does not reuse.
  std::vector<std::size_t> to_run;
  std::vector<std::string> run_dirs;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    if (reused[i]) continue;
    to_run.push_back(i);
    run_dirs.push_back(dirs[i]);
  }
  const auto jobs = static_cast<std::size_t>(args.jobs > 0 ? args.jobs : cores_available());
  const RunExtras extras = study_extras(args, version, std::min(jobs, run_dirs.size()));
  PoolEnd pool;
  std::vector<bool> stopped(run_dirs.size(), false);
  // The progress line, on a terminal only, for a study of more than one run.
  StudyProgress progress;
  progress.total = run_dirs.size();
  const auto began = std::chrono::steady_clock::now();
  ProgressText progress_line;
  if (run_dirs.size() > 1 && ::isatty(STDERR_FILENO) == 1) {
    progress_line = [&] {
      progress.elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      // One column short of the terminal's width, so that the line never wraps.
      const std::size_t columns = terminal_columns(STDERR_FILENO);
      return progress_text(progress, columns > 1 ? columns - 1 : 0);
    };
  }
  // The console's names of the runs: control bytes as \xNN, so that each stays one line.
  std::vector<std::string> names;
  for (const std::string& d : run_dirs) names.push_back(shown_text(d, false));
  try {
    pool = run_children(
        names, jobs,
        [&](std::size_t j, std::string& handed) {
          StudyRow row;
          row.directory = run_dirs[j];
          const int s = run_directory(here ? std::string() : run_dirs[j], extras, row);
          handed = encode_row(row);
          return s;
        },
        [&](std::size_t j, ChildEnd& end) {
          stopped[j] = stopped_by_interrupt(end);
          StudyRow& row = rows[to_run[j]];
          row = row_of(run_dirs[j], end, jobs);
          ++progress.done;
          if (row.status != 0) ++progress.failed;
        },
        progress_line);
  } catch (const FileLayerError& e) {
    write_fd(STDERR_FILENO, std::string("dv98: ") + e.what() + "\n");
    return 2;
  }
  if (pool.interrupt != 0) {
    for (std::size_t j = 0; j < run_dirs.size(); ++j) {
      if (!pool.started[j]) rows[to_run[j]] = interrupted_row(run_dirs[j], pool.interrupt, false);
    }
    write_fd(STDERR_FILENO, interrupted_line(pool.interrupt, run_dirs, stopped, pool));
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    status = std::max(status, rows[i].status);
    if (i < run_labels.size()) rows[i].labels = run_labels[i];
    rows[i].stamp_call = stamp;
  }
  if (pool.interrupt != 0) status = 128 + pool.interrupt;
  // The improvements over the baseline, checked on the sheet before the runs.
  if (args.baseline && !add_improvements(rows, labels, *args.baseline, error)) {
    write_fd(STDERR_FILENO, "dv98: " + error + "\n");
    return 2;
  }
  // Every summary asked for, each as a call with it alone writes it, with the signals held
  // until the last is whole. An interrupted study keeps its status when one cannot be
  // written.
  SignalsHeldForWriting held;
  std::vector<std::string> written;
  for (const SummaryFile& f : args.summaries) {
    if (write_summary(f.path, f.form, rows, labels)) {
      written.push_back(f.path);
    } else if (status < 128) {
      status = 2;
    }
  }
  if (pool.interrupt == 0) {
    if (const int sig = held.take_pending(); sig != 0) {
      write_fd(STDERR_FILENO,
               "dv98: interrupted by " + signal_name(sig) + " after the runs had ended" +
                   (written.empty() ? std::string() : "; the summary files are whole") + "\n");
      status = 128 + sig;
    }
  }
  // The closing line; a resumed study's says which runs were reused and why the others ran.
  const std::string resumed = args.resume ? resumed_text(resumed_from, dirs, reasons) : "";
  if (dirs.size() > 1) {
    std::string line = closing_line(rows, args.summaries, written);
    if (!resumed.empty()) line.insert(line.size() - 1, "; " + resumed);
    write_fd(STDERR_FILENO, line);
  } else if (!resumed.empty()) {
    write_fd(STDERR_FILENO, "dv98: " + resumed + "\n");
  }
  return status;
}

}  // namespace dv98
