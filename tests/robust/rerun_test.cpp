// A rerun in a directory that holds an earlier run's files: the files are replaced whole or
// not at all. An interrupted rerun (SIGINT, SIGTERM, SIGHUP) and a failed one leave every
// earlier file with its bytes and modification time, and no temporary file; a killed one
// (SIGKILL) leaves the earlier files and its temporaries, which the next run in the directory
// removes; a second dv98 in a directory where one is running is refused, naming the other's
// process id. The run is held at a chosen write by the fault shim (DV98_FAULT=hold:K), which
// waits there on a FIFO that the test opens and closes: no timing decides what is tested.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/processes.h"
#include "support/record_text.h"
#include "support/run_dir.h"

extern char** environ;

namespace dv98::test {
namespace {

const std::string kInput = "RR.DAT\nT1\nT2\nT3\n     2\n" + record_1990(1, 1, "0.500000") +
                           record_1990(1, 2, "1.250000") + record_1990(2, 1, "0.250000") +
                           record_1990(2, 2, "0.750000");
const std::string kReport = "RR_dv_report_ALL.txt";
const std::string kPage = "RR_dv_view_ALL.html";
constexpr long long kEarlierTime = 946684800LL * 1000000000LL + 987654321;  // 2000-01-01

bool is_temporary(const std::string& name) { return name.rfind(".dv98-partial.", 0) == 0; }

// The directory's entries: regular files by name with their bytes and times.
struct Entries {
  Files files;
  std::map<std::string, long long> mtimes;
};
Entries entries(const std::string& dir) {
  Entries e;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (!f.is_regular_file()) continue;
    const std::string name = f.path().filename().string();
    e.files[name] = read_file(f.path().string());
    struct stat st {};
    ::stat(f.path().c_str(), &st);
    e.mtimes[name] = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }
  return e;
}

// A directory that holds the inputs (answer y, threshold 0.5) and the files of an earlier run
// at threshold 0.6 with --html, all of them dated long ago; `earlier` holds those files.
struct Rerun {
  RunDir dir;
  Files earlier;    // every file of the directory before the rerun, the inputs included
  RunResult clean;  // the rerun's files as a run in a fresh directory leaves them
};

void prepare(Rerun& r, const std::vector<std::string>& args = {"--html"}) {
  r.dir.write("deciview24.dat", kInput);
  r.dir.write("nephel_options.txt", "ALL\n0.6\ny\n");
  const RunResult before = r.dir.run({"--html"});
  ASSERT_EQ(before.status, 0) << before.err;
  r.dir.write("nephel_options.txt", "ALL\n0.5\ny\n");
  for (const auto& [name, bytes] : entries(r.dir.path()).files) {
    set_mtime(r.dir.path() + "/" + name, kEarlierTime);
  }
  r.earlier = entries(r.dir.path()).files;
  ASSERT_EQ(r.earlier.count(kPage), 1U);
  RunDir fresh;
  fresh.write("deciview24.dat", kInput);
  fresh.write("nephel_options.txt", "ALL\n0.5\ny\n");
  set_mtime(fresh.path() + "/deciview24.dat", kEarlierTime);  // the page shows it
  r.clean = fresh.run(args);
  ASSERT_EQ(r.clean.status, 0) << r.clean.err;
  ASSERT_NE(r.clean.files.at(kReport), r.earlier.at(kReport));
}

// Expects the directory to hold exactly the earlier files, bytes and times, and nothing else
// (no temporary), besides `more`.
void expect_earlier_kept(const Rerun& r, const Files& more = {}) {
  const Entries now = entries(r.dir.path());
  Files want = r.earlier;
  for (const auto& [name, bytes] : more) want[name] = bytes;
  EXPECT_EQ(now.files, want);
  for (const auto& [name, bytes] : r.earlier) {
    EXPECT_EQ(now.mtimes.at(name), kEarlierTime) << name << " was touched";
  }
}

// dv98 started in `dir` with the fault shim and `vars` added to the environment, its output
// and error on pipes (read once it has ended), and the interrupts at their default actions.
Started start(const std::string& dir, const std::vector<std::string>& args,
              const std::vector<std::pair<std::string, std::string>>& vars,
              const char* shim = DV98_FAULT_SHIM) {
  // The variables given first, then the test's own environment without them.
  std::vector<std::pair<std::string, std::string>> set = vars;
  set.emplace_back("LD_PRELOAD", shim);
#ifdef DV98_SANITIZED
  // The sanitizer runtime must come first among the libraries; the shim is built without it.
  set.emplace_back("ASAN_OPTIONS", "verify_asan_link_order=0");
#endif
  std::vector<std::string> env;
  for (const auto& [k, v] : set) env.push_back(k + "=" + v);
  for (char** e = environ; *e != nullptr; ++e) {
    bool given = false;
    for (const auto& [k, v] : set)
      given = given || std::strncmp(*e, (k + "=").c_str(), k.size() + 1) == 0;
    if (!given) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // A run that is never released fails the test instead of hanging it.
  return start_dv98(dir, args, envp.data(), [] { ::alarm(60); });
}

struct Ended {
  std::string out;
  std::string err;
  int wait_status = 0;
};

Ended wait_for(const Started& s) {
  Ended e;
  e.out = read_all(s.out);
  e.err = read_all(s.err);
  ::close(s.out);
  ::close(s.err);
  while (::waitpid(s.pid, &e.wait_status, 0) < 0 && errno == EINTR) {
  }
  return e;
}

// Under ThreadSanitizer a signal's handler runs only once a thread of the process enters a
// call the sanitizer watches; a run held in the shim's own read of the FIFO never does.
bool signals_wait_for_the_sanitizer() {
#if defined(__SANITIZE_THREAD__)
  return true;
#else
  return false;
#endif
}

// The number of writes of the rerun's run (answer y, --html) in a fresh directory: the
// shim's signal 0 at each position in turn, until a run ends without meeting it.
int writes_of_a_run() {
  RunDir logs;
  RunDir fresh;
  fresh.write("deciview24.dat", kInput);
  fresh.write("nephel_options.txt", "ALL\n0.5\ny\n");
  int k = 1;
  for (;; ++k) {
    const std::string log = logs.path() + "/log" + std::to_string(k);
    const Started s = start(fresh.path(), {"--html"},
                            {{"DV98_FAULT", "signal:" + std::to_string(k)},
                             {"DV98_FAULT_SIGNAL", "0"},
                             {"DV98_FAULT_LOG", log}});
    wait_for(s);
    if (!std::filesystem::exists(log) || k > 100) break;
  }
  return k - 1;
}

// A rerun held at a write of the report, the last file written: every other file of the
// rerun is complete under its temporary name. SIGINT, SIGTERM and SIGHUP each end it by the
// signal, and the directory holds the earlier files as they were, and no temporary.
TEST(Rerun, AnInterruptedRerunKeepsTheEarlierFiles) {
  if (signals_wait_for_the_sanitizer()) {
    GTEST_SKIP() << "the run is held where ThreadSanitizer takes no signal";
  }
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(sig));
    Rerun r;
    prepare(r);
    if (::testing::Test::HasFatalFailure()) return;
    RunDir hold;
    const std::string fifo = hold.path() + "/hold";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Started s =
        start(r.dir.path(), {"--html"},
              {{"DV98_FAULT", "hold:1"}, {"DV98_FAULT_FILE", kReport}, {"DV98_FAULT_HOLD", fifo}});
    const int held = open_when_read(fifo);
    ASSERT_GE(held, 0);
    // Held at the report's write: the rerun's files are there under temporary names.
    int temporaries = 0;
    for (const auto& [name, bytes] : entries(r.dir.path()).files) {
      if (is_temporary(name)) ++temporaries;
    }
    EXPECT_EQ(temporaries, 9) << "the rerun's nine files under temporary names";
    ASSERT_EQ(::kill(s.pid, sig), 0);
    const Ended e = wait_for(s);
    ::close(held);
    EXPECT_TRUE(WIFSIGNALED(e.wait_status) && WTERMSIG(e.wait_status) == sig) << e.wait_status;
    EXPECT_EQ(e.out.find("processing complete"), std::string::npos);
    expect_earlier_kept(r);
  }
}

// The working directory's run of a study (with a summary, in a child process): SIGINT to the
// study is passed on to the run held at its report's write; the run removes its temporaries,
// the study writes its summary and ends with 130, and the earlier files stand as they were.
TEST(Rerun, AnInterruptedStudyRerunKeepsTheEarlierFiles) {
  if (signals_wait_for_the_sanitizer()) {
    GTEST_SKIP() << "the run is held where ThreadSanitizer takes no signal";
  }
  Rerun r;
  prepare(r);
  if (::testing::Test::HasFatalFailure()) return;
  RunDir hold;
  const std::string fifo = hold.path() + "/hold";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Started s =
      start(r.dir.path(), {"--html", "--summary", "s.csv"},
            {{"DV98_FAULT", "hold:1"}, {"DV98_FAULT_FILE", kReport}, {"DV98_FAULT_HOLD", fifo}});
  const int held = open_when_read(fifo);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::kill(s.pid, SIGINT), 0);
  const Ended e = wait_for(s);
  ::close(held);
  ASSERT_TRUE(WIFEXITED(e.wait_status)) << e.wait_status;
  EXPECT_EQ(WEXITSTATUS(e.wait_status), 130) << e.err;
  const Entries after = entries(r.dir.path());
  ASSERT_EQ(after.files.count("s.csv"), 1U);
  EXPECT_NE(after.files.at("s.csv").find(",130,"), std::string::npos) << after.files.at("s.csv");
  expect_earlier_kept(r, {{"s.csv", after.files.at("s.csv")}});
}

// The signal at each write of the rerun in turn, whichever file and thread it is: the earlier
// files stay as they were, and no temporary is left.
TEST(Rerun, ASignalAtAnyWriteKeepsTheEarlierFiles) {
  const int writes = writes_of_a_run();
  EXPECT_EQ(writes, 9);  // each file goes out in one write at its end: the files are small
  for (const int sig : {SIGTERM, SIGINT}) {
    for (int k = 1; k <= writes; ++k) {
      SCOPED_TRACE(std::string(::strsignal(sig)) + " at write " + std::to_string(k));
      Rerun r;
      prepare(r);
      if (::testing::Test::HasFatalFailure()) return;
      const Started s = start(r.dir.path(), {"--html", "--threads", "3"},
                              {{"DV98_FAULT", "signal:" + std::to_string(k)},
                               {"DV98_FAULT_SIGNAL", std::to_string(sig)}});
      const Ended e = wait_for(s);
      EXPECT_TRUE(WIFSIGNALED(e.wait_status) && WTERMSIG(e.wait_status) == sig) << e.err;
      expect_earlier_kept(r);
    }
  }
}

// SIGKILL cannot be caught: the killed rerun leaves the earlier files as they were, beside its
// temporaries. The next run in the directory removes those (and only files named so) and
// ends exactly as a run in a fresh directory.
TEST(Rerun, AKilledRerunLeavesItsTemporariesToTheNextRun) {
  Rerun r;
  prepare(r);
  if (::testing::Test::HasFatalFailure()) return;
  // Files that only look like temporaries stay.
  const Files foreign{{".dv98-partial.notes.txt", "mine\n"}, {".dv98-partial.12", "mine too\n"}};
  for (const auto& [name, bytes] : foreign) {
    r.dir.write(name, bytes);
    r.earlier[name] = bytes;
    set_mtime(r.dir.path() + "/" + name, kEarlierTime);
  }
  RunDir hold;
  const std::string fifo = hold.path() + "/hold";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Started s =
      start(r.dir.path(), {"--html"},
            {{"DV98_FAULT", "hold:1"}, {"DV98_FAULT_FILE", kReport}, {"DV98_FAULT_HOLD", fifo}});
  const int held = open_when_read(fifo);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::kill(s.pid, SIGKILL), 0);
  const Ended e = wait_for(s);
  ::close(held);
  EXPECT_TRUE(WIFSIGNALED(e.wait_status) && WTERMSIG(e.wait_status) == SIGKILL);
  // The earlier files as they were; the temporaries, named for the killed process.
  const Entries after = entries(r.dir.path());
  const std::string tag = ".dv98-partial." + std::to_string(s.pid) + ".";
  Files temporaries;
  for (const auto& [name, bytes] : after.files) {
    if (r.earlier.count(name) != 0) {
      EXPECT_EQ(bytes, r.earlier.at(name)) << name;
      EXPECT_EQ(after.mtimes.at(name), kEarlierTime) << name;
    } else {
      EXPECT_EQ(name.rfind(tag, 0), 0U) << name;
      temporaries[name] = bytes;
    }
  }
  EXPECT_EQ(temporaries.size(), 9U);
  EXPECT_EQ(temporaries.at(tag + kReport), "") << "the report was held at its first write";
  // The next run: exactly the fresh run's files, and the foreign ones.
  const RunResult next = r.dir.run({"--html"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.out, r.clean.out);
  Files want = r.clean.files;
  for (const auto& [name, bytes] : foreign) want[name] = bytes;
  expect_files(next, want);
}

// A second dv98 in a directory where one is running is refused at once, with status 2 and a
// line naming the first one's process id, and touches nothing; the first then ends normally.
// The same holds for a study's run of that directory.
TEST(Rerun, ASecondRunInTheDirectoryIsRefused) {
  Rerun r;
  prepare(r);
  if (::testing::Test::HasFatalFailure()) return;
  RunDir hold;
  const std::string fifo = hold.path() + "/hold";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Started first =
      start(r.dir.path(), {"--html"}, {{"DV98_FAULT", "hold:1"}, {"DV98_FAULT_HOLD", fifo}});
  const int held = open_when_read(fifo);
  ASSERT_GE(held, 0);
  const Entries during = entries(r.dir.path());
  const std::string other = std::to_string(first.pid);
  const RunResult second = r.dir.run({"--html"});
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err, "dv98: .: another dv98 (process " + other +
                            ") is running in this directory; run this one again when it has "
                            "ended\n");
  const Entries after_second = entries(r.dir.path());
  EXPECT_EQ(after_second.files, during.files);
  EXPECT_EQ(after_second.mtimes, during.mtimes);
  // A study that names the directory: its run is refused alike, the study goes on.
  RunDir top;
  const std::string link = top.path() + "/busy";
  std::filesystem::create_directory_symlink(r.dir.path(), link);
  const RunResult study = top.run({"busy"});
  EXPECT_EQ(study.status, 2);
  EXPECT_EQ(study.err, "dv98: busy: another dv98 (process " + other +
                           ") is running in this directory; run this one again when it has "
                           "ended\n");
  // Released, the first run ends as a run in a fresh directory does.
  ::close(held);
  const Ended e = wait_for(first);
  ASSERT_TRUE(WIFEXITED(e.wait_status));
  EXPECT_EQ(WEXITSTATUS(e.wait_status), 0) << e.err;
  EXPECT_EQ(e.out, r.clean.out);
  EXPECT_EQ(entries(r.dir.path()).files, r.clean.files);
}

// Failures of a rerun keep the earlier files, and its message says so: a file of the set that
// cannot be created (a directory named like it), and not enough memory.
TEST(Rerun, AFailedRerunSaysTheEarlierResultsWereKept){{Rerun r;
prepare(r);
if (::testing::Test::HasFatalFailure()) return;
ASSERT_EQ(::unlink((r.dir.path() + "/RR_Method2a_1st-High_ALL.txt").c_str()), 0);
r.earlier.erase("RR_Method2a_1st-High_ALL.txt");
ASSERT_EQ(::mkdir((r.dir.path() + "/RR_Method2a_1st-High_ALL.txt").c_str(), 0755), 0);
const RunResult f = r.dir.run({"--html"});
EXPECT_EQ(f.status, 2);
EXPECT_EQ(f.err,
          "dv98: RR_Method2a_1st-High_ALL.txt: cannot create the output file: Is a "
          "directory; the earlier results were kept\n");
expect_earlier_kept(r);
}  // namespace
#ifndef DV98_SANITIZED
{
  // The alloc shim's K-th allocation fails, for K in steps, until one fails once the files
  // are open. (A failure the run gets over, such as the look for stale temporaries, ends
  // normally.)
  int failed_late = 0;
  for (int k = 1; k < 100000 && failed_late == 0; k += 37) {
    SCOPED_TRACE("malloc:" + std::to_string(k));
    Rerun r;
    prepare(r);
    if (::testing::Test::HasFatalFailure()) return;
    RunDir logs;
    const Started s =
        start(r.dir.path(), {"--html"},
              {{"DV98_ALLOC_FAIL", std::to_string(k)}, {"DV98_FAULT_LOG", logs.path() + "/log"}},
              DV98_ALLOC_SHIM);
    const Ended e = wait_for(s);
    ASSERT_TRUE(WIFEXITED(e.wait_status));
    if (!std::filesystem::exists(logs.path() + "/log")) break;  // past the last allocation
    if (WEXITSTATUS(e.wait_status) == 0) continue;
    EXPECT_EQ(WEXITSTATUS(e.wait_status), 2) << e.err;
    EXPECT_NE(e.err.find("not enough memory"), std::string::npos) << e.err;
    if (e.err.find("; the earlier results were kept") != std::string::npos) ++failed_late;
    expect_earlier_kept(r);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_EQ(failed_late, 1) << "no allocation failed once the files were open";
}
#endif
}  // namespace dv98::test

// A rerun that ends normally leaves exactly what the run leaves in a fresh directory, each
// file new; a rerun with answer n replaces the two files it writes, the earlier QA tables
// stay as they were; a rerun that stops (status 1) replaces its files and removes the earlier
// page, as the stop leaves no page.
TEST(Rerun, ARerunThatEndsReplacesItsFiles) {
  {
    Rerun r;
    prepare(r);
    if (::testing::Test::HasFatalFailure()) return;
    const RunResult again = r.dir.run({"--html"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, r.clean.out);
    expect_files(again, r.clean.files);
    for (const auto& [name, time] : again.mtimes) {
      if (name != "deciview24.dat" && name != "nephel_options.txt") {
        EXPECT_NE(time, kEarlierTime) << name;
      }
    }
  }
  {
    Rerun r;
    prepare(r, {});
    if (::testing::Test::HasFatalFailure()) return;
    r.dir.write("nephel_options.txt", "ALL\n0.5\nn\n");
    RunDir fresh;
    fresh.write("deciview24.dat", kInput);
    fresh.write("nephel_options.txt", "ALL\n0.5\nn\n");
    const RunResult n = fresh.run();
    const RunResult again = r.dir.run();
    EXPECT_EQ(again.status, 0);
    Files want = r.earlier;
    for (const auto& [name, bytes] : n.files) want[name] = bytes;
    expect_files(again, want);
  }
  {
    Rerun r;
    prepare(r);
    if (::testing::Test::HasFatalFailure()) return;
    // No receptor in range: the stop writes the report's titles and the Method 1 heading.
    const std::string none = "RR.DAT\nT1\nT2\nT3\n     0\n" + record_1990(1, 1, "0.500000");
    r.dir.write("deciview24.dat", none);
    RunDir fresh;
    fresh.write("deciview24.dat", none);
    fresh.write("nephel_options.txt", "ALL\n0.5\ny\n");
    const RunResult stop = fresh.run({"--html"});
    ASSERT_EQ(stop.status, 1);
    const RunResult again = r.dir.run({"--html"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, stop.out);
    Files want = stop.files;
    EXPECT_EQ(want.count(kPage), 0U);
    expect_files(again, want);
  }
}

// A summary that cannot be written over a write-protected file of its name leaves that file
// as it was: nothing that the call did not create is removed. The study runs as a user whom
// the file's permissions stop (root writes any file).
TEST(Rerun, AWriteProtectedSummaryIsLeftAsItWas) {
  RunDir top;
  top.write("a/deciview24.dat", kInput);
  top.write("a/nephel_options.txt", "ALL\n0.5\nn\n");
  top.write("s.csv", "kept\n");
  ASSERT_EQ(::chmod((top.path() + "/s.csv").c_str(), 0444), 0);
  const RunResult r = top.run_unprivileged({"--summary", "s.csv", "a"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "dv98: cannot create the summary file 's.csv': Permission denied\n");
  expect_files(r, {{"s.csv", "kept\n"}});  // and no temporary of it
}

}  // namespace
}  // namespace dv98::test
