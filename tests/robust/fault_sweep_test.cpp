// Whole runs of the built dv98 in which one system call after another fails, for every
// position in turn: the k-th write and the k-th close of an output file (ENOSPC), the k-th
// read of an input (EIO, once, and from then on as a dead disk), writes that each move a
// few bytes, and an input that grows before its k-th read. A preload library
// (support/fault_shim.cpp) fails the calls; it tells which call it failed, so that each k
// runs until a run ends without meeting it.
//
// Every faulted run must end with status 2 and a message naming the file and what failed,
// never look finished, and leave no file of its own: in a fresh directory only the inputs
// remain, and on a rerun every earlier file keeps its bytes and its modification time, and
// the message says that the earlier results were kept. A run whose read failed once may read
// the file again, and then must give exactly the clean run's result.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/processes.h"
#include "support/record_text.h"
#include "support/run_dir.h"

namespace dv98::test {
namespace {

// Gives the run directory's input one fixed modification time.
void stamp_input(const RunDir& dir) {
  const struct timespec times[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01 00:00 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() + "/deciview24.dat").c_str(), times, 0), 0);
}

// One 117-column record line with its LF.
const std::string kHeader = "FS.DAT\nT1\nT2\nT3\n     2\n";
// Day by day, receptors 1, 2 in turn: the file the run reads in a single pass.
const std::string kRegular = kHeader + record_1990(1, 1, "0.500000") +
                             record_1990(1, 2, "1.250000") + record_1990(2, 1, "0.250000") +
                             record_1990(2, 2, "0.750000");
// The same records receptor by receptor: the run counts, then loads, in two passes.
const std::string kTwoPass = kHeader + record_1990(1, 1, "0.500000") +
                             record_1990(2, 1, "0.250000") + record_1990(1, 2, "1.250000") +
                             record_1990(2, 2, "0.750000");
// Four receptors over 2400 days, day by day: an unranked table of more than 1 MiB, which a
// run on several threads writes in parts on its threads.
std::string large_input() {
  std::string s = "FS.DAT\nT1\nT2\nT3\n     4\n";
  for (int d = 1; d <= 2400; ++d) {
    for (int r = 1; r <= 4; ++r) {
      const int v = (d * 7 + r * 13) % 1000;
      s += record_1990(d, r,
                       std::to_string(v / 1000) + "." + std::to_string(1000 + v).substr(1) + "000");
    }
  }
  return s;
}
const std::string kLarge = large_input();
const std::string kReport = "FS_dv_report_ALL.txt";
const std::string kPage = "FS_dv_view_ALL.html";

struct RunSetup {
  const char* label;
  const std::string* input;
  const char* options;
  bool html;
  bool sanitized_too;  // also swept under the sanitizers, whose runs are several times slower
  const char* summary = nullptr;  // --summary's file, when the run writes one
  const char* threads = nullptr;  // the run's --threads, when given
  // The files are small: every write happens as the files are written out at the end.
  bool small = true;
};

std::vector<std::string> arguments(const RunSetup& s) {
  std::vector<std::string> args;
  if (s.html) args.emplace_back("--html");
  if (s.summary != nullptr) args.insert(args.end(), {"--summary", s.summary});
  if (s.threads != nullptr) args.insert(args.end(), {"--threads", s.threads});
  return args;
}

bool sanitized();

const std::vector<RunSetup>& setups() {
  static const std::vector<RunSetup> s{
      {"answer n", &kRegular, "ALL\n0.5\nn\n", false, true},
      {"answer y", &kRegular, "ALL\n0.5\ny\n", false, false},
      {"answer n, page", &kRegular, "ALL\n0.5\nn\n", true, false},
      {"answer y, page", &kRegular, "ALL\n0.5\ny\n", true, true},
      {"two passes, answer n", &kTwoPass, "ALL\n0.5\nn\n", false, false},
      {"two passes, answer y, page", &kTwoPass, "ALL\n0.5\ny\n", true, true},
      {"answer y, 3 threads", &kRegular, "ALL\n0.5\ny\n", false, false, nullptr, "3"},
      {"two passes, answer y, 2 threads, page", &kTwoPass, "ALL\n0.5\ny\n", true, false, nullptr,
       "2"},
      {"large tables, answer y, 1 thread", &kLarge, "ALL\n0.5\ny\n", false, false, nullptr, "1",
       false},
      {"large tables, answer y, 3 threads", &kLarge, "ALL\n0.5\ny\n", false, false, nullptr, "3",
       false},
  };
  return s;
}

// Whether the built dv98 takes --threads (a build without it runs its single thread).
bool takes_threads() {
  static const bool known = [] {
    RunDir dir;
    return dir.run({"--threads", "1"}).err.find("unknown option") == std::string::npos;
  }();
  return known;
}

// Whether a setup can run with the built dv98 (and the sanitizers' speed).
bool runs(const RunSetup& s) {
  if (sanitized() && !s.sanitized_too) return false;
  if (s.threads != nullptr && !takes_threads()) {
    std::cout << s.label << ": skipped, this dv98 takes no --threads\n";
    return false;
  }
  return true;
}

// A hung run ends by SIGALRM and shows as status 128 + 14.
void time_limit() { ::alarm(60); }

bool sanitized() {
#ifdef DV98_SANITIZED
  return true;
#else
  return false;
#endif
}

struct Faulted {
  RunResult r;
  std::string log;  // what the shim failed: "<call> <file name>" lines, empty when nothing
};

// The files of an earlier run in the directory (a rerun), besides the inputs, or none.
const Files* earlier_files = nullptr;
// Their modification time: long before the runs.
constexpr long long kEarlierTime = 946684800LL * 1000000000LL + 123456789;  // 2000-01-01

// One run of a setup in a fresh directory (holding the earlier files, for a rerun) with a
// shim in front of the program.
Faulted run_faulted(const RunSetup& s, const std::vector<std::pair<std::string, std::string>>& vars,
                    const char* shim = DV98_FAULT_SHIM) {
  RunDir logs;
  const std::string log = logs.path() + "/log";
  RunDir dir;
  if (earlier_files != nullptr) {
    for (const auto& [name, bytes] : *earlier_files) {
      dir.write(name, bytes);
      set_mtime(dir.path() + "/" + name, kEarlierTime);
    }
  }
  dir.write("nephel_options.txt", s.options);
  dir.write("deciview24.dat", *s.input);
  // The page shows the input's time: every run of a sweep sees the same one.
  stamp_input(dir);
  std::vector<std::pair<std::string, std::string>> all = vars;
  all.emplace_back("LD_PRELOAD", shim);
  all.emplace_back("DV98_FAULT_LOG", log);
  // The sanitizer runtime must come first among the libraries; the shim is built without it.
  if (sanitized()) all.emplace_back("ASAN_OPTIONS", "verify_asan_link_order=0");
  Faulted f;
  {
    const ScopedEnv env(all);
    f.r = dir.run(arguments(s), time_limit);
  }
  try {
    f.log = read_file(log);
  } catch (const std::runtime_error&) {
  }
  return f;
}

RunResult clean_run(const RunSetup& s) {
  RunDir dir;
  dir.write("nephel_options.txt", s.options);
  dir.write("deciview24.dat", *s.input);
  // The page shows the input's time: every run of a sweep sees the same one.
  stamp_input(dir);
  return dir.run(arguments(s));
}

// The report's title block: its first five records.
std::string title_block(const std::string& report) {
  std::size_t end = 0;
  for (int i = 0; i < 5; ++i) end = report.find("\r\n", end) + 2;
  return report.substr(0, end);
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The file the shim names in its first log line.
std::string failed_file(const std::string& log) {
  const std::size_t blank = log.find(' ');
  const std::size_t end = log.find('\n');
  return log.substr(blank + 1, end - blank - 1);
}

// A failed run leaves no file of its own: the directory holds its inputs (the input grown,
// where it grew while it was read) and, on a rerun, every earlier file with its bytes and
// its modification time; no temporary file is left.
// `says_kept`: the failure came once the run had opened its files, and its message says that
// the earlier results were kept.
void expect_nothing_of_the_run(const RunResult& clean, const RunResult& r, bool input_grew = false,
                               bool says_kept = true) {
  Files want;
  for (const char* input : {"deciview24.dat", "nephel_options.txt"}) {
    want[input] = clean.files.at(input);
  }
  if (earlier_files != nullptr) {
    for (const auto& [name, bytes] : *earlier_files) want[name] = bytes;
  }
  if (input_grew) {
    const auto it = r.files.find("deciview24.dat");
    ASSERT_NE(it, r.files.end());
    EXPECT_TRUE(starts_with(it->second, want["deciview24.dat"]));
    want["deciview24.dat"] = it->second;
  }
  expect_files(r, want);
  if (earlier_files != nullptr) {
    for (const auto& [name, bytes] : *earlier_files) {
      const auto it = r.mtimes.find(name);
      ASSERT_NE(it, r.mtimes.end()) << name;
      EXPECT_EQ(it->second, kEarlierTime) << name << ": an earlier file was touched";
    }
    if (says_kept) {
      EXPECT_NE(r.err.find("; the earlier results were kept"), std::string::npos) << r.err;
    }
  }
}

// What every run with an injected fault must show. `phrase` is what the message says failed.
void expect_failed_run(const RunResult& clean, const Faulted& f, const std::string& phrase,
                       bool input_grew = false) {
  const RunResult& r = f.r;
  const std::string file = failed_file(f.log);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(file + ": " + phrase), std::string::npos)
      << "the message must name " << file << " and say \"" << phrase << "\": " << r.err;
  EXPECT_EQ(r.out.find("processing complete"), std::string::npos);
  EXPECT_TRUE(starts_with(clean.out, r.out)) << "the console beyond the clean run's:\n" << r.out;
  // The files are opened once the input's header is read: a failed write or close comes after.
  const bool opened = phrase.rfind("cannot write", 0) == 0 || phrase.rfind("cannot finish", 0) == 0;
  expect_nothing_of_the_run(clean, r, input_grew, opened);
}

// A run that ended as the clean one did, in a fresh directory or over an earlier run's files
// (where it replaced each of them: the clean run's files are the same set).
void expect_same_as_clean(const RunResult& clean, const RunResult& r) {
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, clean.out);
  EXPECT_EQ(r.err, clean.err);
  expect_files(r, clean.files);
  for (const auto& [name, time] : r.mtimes) {
    if (name != "deciview24.dat" && name != "nephel_options.txt") {
      EXPECT_NE(time, kEarlierTime) << name << " was not replaced";
    }
  }
}

// Runs the fault at k = 1, 2, ... until a run ends without meeting it; `check` sees every
// run that met it. Returns the number of positions met.
template <class Check>
int sweep(const RunSetup& s, const std::string& call,
          const std::vector<std::pair<std::string, std::string>>& extra, Check check) {
  int k = 1;
  for (;; ++k) {
    SCOPED_TRACE(call + ":" + std::to_string(k));
    std::vector<std::pair<std::string, std::string>> vars = extra;
    vars.emplace_back("DV98_FAULT", call + ":" + std::to_string(k));
    const Faulted f = run_faulted(s, vars);
    if (f.log.empty()) {
      EXPECT_EQ(f.r.status, 0) << f.r.err;
      break;
    }
    check(f);
    if (k > 2000 || ::testing::Test::HasFatalFailure()) break;
  }
  return k - 1;
}

TEST(FaultSweep, EveryWriteCloseAndReadInTurn) {
  for (const RunSetup& s : setups()) {
    if (!runs(s)) continue;
    SCOPED_TRACE(s.label);
    const RunResult clean = clean_run(s);
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_EQ(clean.files.count(kPage), s.html ? 1U : 0U);

    // Large tables are written while the run goes on: a write that fails there leaves the
    // later files unwritten.
    const int writes = sweep(s, "write", {}, [&](const Faulted& f) {
      expect_failed_run(clean, f, "cannot write the output file: No space left on device");
    });
    if (s.small) {
      // One write per output file, each at its end: the files are small.
      EXPECT_EQ(writes, static_cast<int>(clean.files.size()) - 2);
    } else {
      EXPECT_GT(writes, static_cast<int>(clean.files.size()));
    }

    const int closes = sweep(s, "close", {}, [&](const Faulted& f) {
      expect_failed_run(clean, f, "cannot finish the output file: No space left on device");
    });
    EXPECT_EQ(closes, static_cast<int>(clean.files.size()) - 2);

    // A read that fails once: the run stops, or reads the file again and ends as the clean
    // run does.
    const int reads = sweep(s, "read", {}, [&](const Faulted& f) {
      if (f.r.status == 0) {
        expect_same_as_clean(clean, f.r);
      } else {
        expect_failed_run(clean, f, "cannot read");
      }
    });
    EXPECT_GE(reads, 3);  // the options file, then the input
    // A dead disk: a failing read never ends in a result.
    sweep(s, "read-from", {},
          [&](const Faulted& f) { expect_failed_run(clean, f, "cannot read"); });

    // Writes that move 7 bytes each give the same files.
    const Faulted short_writes = run_faulted(s, {{"DV98_FAULT_SHORT", "7"}});
    expect_same_as_clean(clean, short_writes.r);
  }
}

// Short writes, and the k-th of them fails: a file keeps exactly the bytes that reached it
// before its failure, none twice, and takes no more after it.
TEST(FaultSweep, WritesThatFailAmongShortWrites) {
  const RunSetup& s = setups()[1];
  const RunResult clean = clean_run(s);
  ASSERT_EQ(clean.status, 0) << clean.err;
  // Fewer positions under the sanitizers: every 5th.
  const std::string moved = sanitized() ? "160" : "32";
  const int met = sweep(s, "write", {{"DV98_FAULT_SHORT", moved}}, [&](const Faulted& f) {
    expect_failed_run(clean, f, "cannot write the output file: No space left on device");
  });
  EXPECT_GT(met, 20);
}

// The input grows (the model is still writing it) before its k-th read: the run stops with
// the message that the file changed, whichever pass meets the change.
TEST(FaultSweep, InputThatGrowsWhileItIsRead) {
  for (const RunSetup& s : setups()) {
    if (!runs(s)) continue;
    SCOPED_TRACE(s.label);
    const RunResult clean = clean_run(s);
    ASSERT_EQ(clean.status, 0) << clean.err;
    const int met =
        sweep(s, "touch",
              {{"DV98_FAULT_FILE", "deciview24.dat"},
               {"DV98_FAULT_APPEND", record_1990(3, 1, "9.000000")}},
              [&](const Faulted& f) {
                expect_failed_run(clean, f, "the file changed while it was being read", true);
              });
    EXPECT_GE(met, 2);
  }
}

// The stop for no receptor in range writes the report's title block and the Method 1 file's
// heading, then closes the files: the Method 1 file before the report, as at a normal end. When
// the first write fails, it is the Method 1 file's, and the run leaves neither file.
TEST(FaultSweep, StopWithoutReceptorsFailsOnTheMethod1FileFirst) {
  const std::string no_receptor = "FS.DAT\nT1\nT2\nT3\n     0\n" + record_1990(1, 1, "0.500000");
  const RunSetup s{"receptor count 0", &no_receptor, "ALL\n0.5\nn\n", false, false};
  const RunResult clean = clean_run(s);
  ASSERT_EQ(clean.status, 1) << clean.err;
  const std::string method1 = "FS_Method1_1st-High_ALL.txt";
  ASSERT_EQ(clean.files.count(method1), 1U);
  ASSERT_EQ(title_block(clean.files.at(kReport)), clean.files.at(kReport));

  const Faulted f = run_faulted(s, {{"DV98_FAULT", "write:1"}});
  EXPECT_EQ(f.log, "write " + method1 + "\n");
  EXPECT_EQ(f.r.status, 2);
  EXPECT_NE(f.r.err.find(method1 + ": cannot write the output file: No space left on device"),
            std::string::npos)
      << f.r.err;
  EXPECT_EQ(f.r.out, clean.out);
  expect_nothing_of_the_run(clean, f.r);
}

// A summary whose write or close fails leaves no summary, whatever its form: no summary stands
// as if complete, and an earlier summary of that name keeps its bytes and time. The run itself
// ended normally and keeps its files.
TEST(FaultSweep, AFailedSummaryLeavesNoSummaryFile) {
  struct Case {
    const char* summary;
    const char* fault;
  };
  for (const bool earlier : {false, true}) {
    for (const Case& c : {Case{"s.csv", "write:1"}, Case{"s.json", "write:1"},
                          Case{"s.html", "write:1"}, Case{"s.csv", "close:1"}}) {
      SCOPED_TRACE(std::string(c.summary) + " " + c.fault + (earlier ? ", earlier summary" : ""));
      const Files earlier_summary{{c.summary, "an earlier summary\n"}};
      const RunSetup s{"summary", &kRegular, "ALL\n0.5\nn\n", false, false, c.summary};
      const RunResult clean = clean_run(s);
      ASSERT_EQ(clean.status, 0) << clean.err;
      ASSERT_EQ(clean.files.count(c.summary), 1U);
      if (earlier) earlier_files = &earlier_summary;
      const Faulted f = run_faulted(s, {{"DV98_FAULT", c.fault}, {"DV98_FAULT_FILE", c.summary}});
      earlier_files = nullptr;
      const std::string call(c.fault, std::strchr(c.fault, ':'));
      EXPECT_EQ(f.log, call + " " + c.summary + "\n");
      EXPECT_EQ(f.r.status, 2);
      const std::string what = call == "write" ? "write" : "finish";
      EXPECT_EQ(f.r.err, "dv98: cannot " + what + " the summary file '" + c.summary +
                             "': No space left on device\n");
      EXPECT_EQ(f.r.out, clean.out);
      Files want = clean.files;
      want.erase(c.summary);
      if (earlier) {
        want[c.summary] = earlier_summary.at(c.summary);
        EXPECT_EQ(f.r.mtimes.at(c.summary), kEarlierTime);
      }
      expect_files(f.r, want);
    }
  }
}

// Every fault of the sweep again, on a rerun: the directory holds the files of an earlier run
// (of another threshold, so that each differs from the new run's), long ago. A failed rerun
// keeps every one of them, bytes and time, leaves no temporary file and says that the
// earlier results were kept; a rerun that ends normally replaces each with the new run's.
TEST(FaultSweep, EveryFaultOnARerunKeepsTheEarlierFiles) {
  for (const std::size_t i : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
    const RunSetup& s = setups()[i];
    if (!runs(s)) continue;
    SCOPED_TRACE(s.label);
    const RunResult clean = clean_run(s);
    ASSERT_EQ(clean.status, 0) << clean.err;
    std::string other_options = s.options;
    other_options.replace(other_options.find("0.5"), 3, "0.6");
    RunSetup other = s;
    other.options = other_options.c_str();
    const RunResult before = clean_run(other);
    ASSERT_EQ(before.status, 0) << before.err;
    Files earlier = before.files;
    earlier.erase("deciview24.dat");
    earlier.erase("nephel_options.txt");
    ASSERT_NE(earlier.at(kReport), clean.files.at(kReport));
    earlier_files = &earlier;
    sweep(s, "write", {}, [&](const Faulted& f) {
      expect_failed_run(clean, f, "cannot write the output file: No space left on device");
    });
    sweep(s, "close", {}, [&](const Faulted& f) {
      expect_failed_run(clean, f, "cannot finish the output file: No space left on device");
    });
    sweep(s, "read-from", {},
          [&](const Faulted& f) { expect_failed_run(clean, f, "cannot read"); });
    sweep(s, "touch",
          {{"DV98_FAULT_FILE", "deciview24.dat"},
           {"DV98_FAULT_APPEND", record_1990(3, 1, "9.000000")}},
          [&](const Faulted& f) {
            expect_failed_run(clean, f, "the file changed while it was being read", true);
          });
    expect_same_as_clean(clean, run_faulted(s, {{"DV98_FAULT_SHORT", "7"}}).r);
    earlier_files = nullptr;
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Storage that cannot be had, at each allocation of the run in turn (the K-th malloc fails,
// once): the run stops with status 2 and says there is not enough memory, or, where the
// single pass gave up and the two passes read the file again, ends as the clean run does.
// Among the positions are allocations of the statistics, after the run has shown the
// percentile rank. (The page's many small allocations are left out: the runs without it
// already meet every allocation of the reading and the statistics.)
TEST(FaultSweep, StorageThatRunsOutAtEachAllocation) {
  if (sanitized()) GTEST_SKIP() << "the sanitizers' allocator cannot be replaced by the shim";
  for (const RunSetup& s : setups()) {
    if (s.html || !s.small || !runs(s)) continue;
    SCOPED_TRACE(s.label);
    const RunResult clean = clean_run(s);
    ASSERT_EQ(clean.status, 0) << clean.err;
    int in_statistics = 0;
    int met = 0;
    for (int k = 1; k < 100000; ++k) {
      SCOPED_TRACE("malloc:" + std::to_string(k));
      const Faulted f = run_faulted(s, {{"DV98_ALLOC_FAIL", std::to_string(k)}}, DV98_ALLOC_SHIM);
      if (f.log.empty()) {
        EXPECT_EQ(f.r.status, 0) << f.r.err;
        break;
      }
      ++met;
      if (f.r.status == 0) {
        expect_same_as_clean(clean, f.r);
        continue;
      }
      EXPECT_EQ(f.r.status, 2) << f.r.err;
      EXPECT_NE(f.r.err.find("not enough memory"), std::string::npos) << f.r.err;
      EXPECT_EQ(f.r.out.find("processing complete"), std::string::npos);
      EXPECT_TRUE(starts_with(clean.out, f.r.out)) << f.r.out;
      const auto rep = f.r.files.find(kReport);
      const bool results = rep != f.r.files.end() && rep->second == clean.files.at(kReport);
      if (results) {
        // The files are in place only once every one is complete, and then the failure
        // came after the last was put in place (the closing console line).
        expect_files(f.r, clean.files);
      } else {
        expect_nothing_of_the_run(clean, f.r, false, false);
      }
      if (!results && f.r.out.find("mdays,days,np,jnth=") != std::string::npos) ++in_statistics;
    }
    std::cout << s.label << ": " << met << " allocations, " << in_statistics
              << " of them after the percentile rank\n";
    EXPECT_GT(met, 20);
    EXPECT_GT(in_statistics, 0) << "no allocation failed while the statistics ran";
  }
}

}  // namespace
}  // namespace dv98::test
