#include "run/study.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "base/errors.h"
#include "format/decimal.h"
#include "output/out_file.h"
#include "output/study_summary.h"
#include "run/run.h"

namespace dv98 {
namespace {

// Everything written to the file behind `fd`, from its start.
std::string read_back(int fd) {
  std::string text;
  char buf[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

// --- The row's exchange form: one field a line, "key length:bytes". ---

void put_field(std::string& out, const char* key, const std::string& value) {
  out += key;
  out += ' ';
  out += std::to_string(value.size());
  out += ':';
  out += value;
  out += '\n';
}

template <class T>
bool number_of(const std::string& text, T& v) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The results in the summary's key order.
template <class Fn>
void each_result(RunResults& r, Fn&& fn) {
  fn(r.days);
  fn(r.receptors);
  fn(r.max_dv);
  fn(r.days_at_threshold);
  fn(r.days_at_1);
  fn(r.m1_rank);
  fn(r.m1_dv);
  fn(r.m1_receptor);
  fn(r.m1_day);
  fn(r.m1_year);
  fn(r.m2a_dv);
  fn(r.m2a_receptor);
  fn(r.m2a_day);
  fn(r.m2a_year);
  fn(r.m2a_days_at_threshold);
  fn(r.m2a_days_at_1);
  fn(r.m2b_dv);
  fn(r.m2b_receptor);
  fn(r.m2b_day1);
  fn(r.m2b_year1);
  fn(r.m2b_day2);
  fn(r.m2b_year2);
}

}  // namespace

std::string encode_row(const StudyRow& row) {
  std::string out;
  put_field(out, "status", std::to_string(row.status));
  put_field(out, "message", row.message);
  put_field(out, "warnings", std::to_string(row.warnings));
  if (row.name) put_field(out, "name", *row.name);
  if (row.species) put_field(out, "species", *row.species);
  if (row.threshold) put_field(out, "threshold", round_trip_text(*row.threshold));
  if (row.results) {
    RunResults r = *row.results;
    std::string numbers;
    each_result(r, [&](auto v) {
      if (!numbers.empty()) numbers += ' ';
      if constexpr (std::is_same_v<decltype(v), double>) {
        numbers += round_trip_text(v);
      } else {
        numbers += std::to_string(v);
      }
    });
    put_field(out, "results", numbers);
  }
  if (row.report) put_field(out, "report", *row.report);
  if (row.page) put_field(out, "page", *row.page);
  return out;
}

bool decode_row(const std::string& text, StudyRow& row) {
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t blank = text.find(' ', at);
    const std::size_t colon = blank == std::string::npos ? blank : text.find(':', blank);
    if (colon == std::string::npos) return false;
    std::size_t length = 0;
    if (!number_of(text.substr(blank + 1, colon - blank - 1), length)) return false;
    if (length > text.size() - colon - 1 || colon + 1 + length >= text.size() ||
        text[colon + 1 + length] != '\n') {
      return false;
    }
    fields[text.substr(at, blank - at)] = text.substr(colon + 1, length);
    at = colon + 2 + length;
  }
  auto get = [&](const char* key) -> const std::string* {
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : &it->second;
  };
  if (get("status") == nullptr || !number_of(*get("status"), row.status)) return false;
  if (get("warnings") == nullptr || !number_of(*get("warnings"), row.warnings)) return false;
  if (const std::string* m = get("message")) row.message = *m;
  if (const std::string* s = get("name")) row.name = *s;
  if (const std::string* s = get("species")) row.species = *s;
  if (const std::string* s = get("threshold")) {
    double v = 0.0;
    if (!number_of(*s, v)) return false;
    row.threshold = v;
  }
  if (const std::string* s = get("results")) {
    RunResults r;
    std::size_t pos = 0;
    bool ok = true;
    each_result(r, [&](auto& v) {
      const std::size_t end = std::min(s->find(' ', pos), s->size());
      ok = ok && pos <= s->size() && number_of(s->substr(pos, end - pos), v);
      pos = end + 1;
    });
    if (!ok || pos != s->size() + 1) return false;
    row.results = r;
  }
  if (const std::string* s = get("report")) row.report = *s;
  if (const std::string* s = get("page")) row.page = *s;
  return true;
}

namespace {

// What the run's row says of how it ended.
void note_end(const Terminal& term, int status, StudyRow& row) {
  row.status = status;
  row.message = status == 0 ? "" : term.end_message();
  row.warnings = term.warning_count();
}

int cores_available() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// The threads of each run: as asked, or the cores shared among the runs at once, at least 1.
unsigned run_threads(const Arguments& args, std::size_t runs_at_once) {
  if (args.threads > 0) return static_cast<unsigned>(args.threads);
  const auto cores = static_cast<std::size_t>(cores_available());
  return static_cast<unsigned>(std::max<std::size_t>(1, cores / std::max<std::size_t>(1, runs_at_once)));
}

// The run of one directory, as its child process does it; returns the exit status.
int run_directory(const std::string& dir, bool html, unsigned threads, const char* version,
                  StudyRow& row) {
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
    extras.threads = threads;
    extras.version = version;
    extras.dir = dir.back() == '/' ? dir : dir + "/";
    extras.row = &row;
    status = run_program(term, extras);
  }
  term.flush();
  note_end(term, status, row);
  return status;
}

struct Child {
  pid_t pid = -1;
  int out = -1;  // the run's standard output, or -1 where it writes to ours
  int err = -1;
  int row = -1;
  bool done = false;
  StudyRow result;
  std::string out_text;
  std::string err_text;
};

int memory_file(const char* name) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw FileLayerError(std::string("cannot make room for a run's output: ") +
                                   std::strerror(errno));
  return fd;
}

void start(Child& c, const std::string& dir, bool html, unsigned threads, const char* version,
           bool own_console) {
  if (!own_console) {
    c.out = memory_file("dv98-stdout");
    c.err = memory_file("dv98-stderr");
  }
  c.row = memory_file("dv98-row");
  c.pid = ::fork();
  if (c.pid < 0) throw FileLayerError(std::string("cannot start a run: ") + std::strerror(errno));
  if (c.pid == 0) {
    if (!own_console) {
      ::dup2(c.out, STDOUT_FILENO);
      ::dup2(c.err, STDERR_FILENO);
    }
    int status = 2;
    try {
      StudyRow row;
      row.directory = dir;
      status = run_directory(dir, html, threads, version, row);
      write_fd(c.row, encode_row(row));
    } catch (const std::bad_alloc&) {
      // The parent finds no row: it reports the run as ended without its summary.
    }
    ::_exit(status);
  }
}

void finish(Child& c, const std::string& dir, int wait_status) {
  c.done = true;
  StudyRow row;
  const bool read = decode_row(read_back(c.row), row);
  ::close(c.row);
  if (c.out >= 0) {
    c.out_text = read_back(c.out);
    c.err_text = read_back(c.err);
    ::close(c.out);
    ::close(c.err);
  }
  if (WIFSIGNALED(wait_status) || !read) {
    // A run that died leaves its row unfinished: it counts as a failure of status 2.
    row = StudyRow{};
    row.status = 2;
    row.message = WIFSIGNALED(wait_status)
                      ? dir + ": the run ended by signal " +
                            std::to_string(WTERMSIG(wait_status)) + " (" +
                            ::strsignal(WTERMSIG(wait_status)) + ")"
                      : dir + ": the run ended without its summary (exit status " +
                            std::to_string(WEXITSTATUS(wait_status)) + ")";
    const std::string line = "dv98: " + row.message + "\n";
    if (c.out >= 0) {
      c.err_text += line;
    } else {
      write_fd(STDERR_FILENO, line);
    }
  }
  row.directory = dir;
  c.result = std::move(row);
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

// Writes the summary; false, after the message, when it cannot be written.
bool write_summary(const Arguments& args, const std::vector<StudyRow>& rows) {
  std::string text;
  switch (args.summary_form) {
    case SummaryForm::kCsv:
      text = summary_csv(rows);
      break;
    case SummaryForm::kJson:
      text = summary_json(rows);
      break;
    case SummaryForm::kHtml: {
      // The page links each run's page from where the overview itself lies.
      std::vector<StudyRow> linked = rows;
      const std::filesystem::path from =
          std::filesystem::path(args.summary).parent_path().empty()
              ? std::filesystem::path(".")
              : std::filesystem::path(args.summary).parent_path();
      for (StudyRow& r : linked) {
        if (!r.page) continue;
        std::error_code ec;
        const std::filesystem::path rel = std::filesystem::relative(*r.page, from, ec);
        if (!ec && !rel.empty()) r.page = rel.string();
      }
      text = summary_page(linked);
      break;
    }
    case SummaryForm::kNone:
      return true;
  }
  try {
    OutFile f;
    f.open(args.summary);
    char* p = f.room(text.size());
    std::memcpy(p, text.data(), text.size());
    f.commit(p + text.size());
    f.close();
  } catch (const FileLayerError& e) {
    ::unlink(args.summary.c_str());
    write_fd(STDERR_FILENO, std::string("dv98: ") + e.what() + "\n");
    return false;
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
    extras.threads = run_threads(args, 1);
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
    extras.threads = run_threads(args, 1);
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
    const std::size_t n = args.dirs.size();
    const bool own_console = n == 1;
    const auto jobs = static_cast<std::size_t>(args.jobs > 0 ? args.jobs : cores_available());
    const unsigned threads = run_threads(args, std::min(jobs, n));
    std::vector<Child> children(n);
    std::size_t next = 0;
    std::size_t running = 0;
    std::size_t shown = 0;
    try {
      while (shown < n) {
        while (running < jobs && next < n) {
          start(children[next], args.dirs[next], args.html, threads, version, own_console);
          ++next;
          ++running;
        }
        int wait_status = 0;
        const pid_t pid = ::waitpid(-1, &wait_status, 0);
        if (pid < 0) {
          if (errno == EINTR) continue;
          throw FileLayerError(std::string("cannot wait for a run: ") + std::strerror(errno));
        }
        for (std::size_t i = 0; i < n; ++i) {
          if (children[i].pid == pid && !children[i].done) {
            finish(children[i], args.dirs[i], wait_status);
            --running;
          }
        }
        // Each run's block, whole and in the order given, once the runs before it are shown.
        while (shown < n && children[shown].done) {
          const Child& c = children[shown];
          if (!own_console) {
            write_fd(STDOUT_FILENO, "==> " + args.dirs[shown] + " <==\n" + c.out_text);
            write_fd(STDERR_FILENO, c.err_text);
          }
          ++shown;
        }
      }
    } catch (const FileLayerError& e) {
      write_fd(STDERR_FILENO, std::string("dv98: ") + e.what() + "\n");
      while (running > 0 && ::waitpid(-1, nullptr, 0) > 0) --running;
      return 2;
    }
    for (Child& c : children) {
      status = std::max(status, c.result.status);
      rows.push_back(std::move(c.result));
    }
  }
  if (!write_summary(args, rows)) status = 2;
  return status;
}

}  // namespace dv98
