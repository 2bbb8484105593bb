// A resumed study: with --resume, the rows of the summary read back stand for every run that
// is up to date, whose files are left untouched, and only the others run; the summaries are
// then those of a study that ran every run, but for the times in the file stamps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/run_dir.h"
#include "support/stamp_times.h"

namespace dv98::test {
namespace {

// Runs the dv98 binary on small studies, disturbs them, resumes them, and compares the result with
// a study that ran everything. A list of runs is turned into directories and a sheet, a first call
// writes the summaries, and the same call with --resume reads one of them back. Inode and change
// time of the run files show which runs were left alone, so they have to be taken after the first
// call and any disturbance but before the resumed call. Summaries are compared with their time
// stamps removed or masked, since those differ between two studies.
struct RunSpec {
  std::string dir;
  std::string label;
  std::string options;  // "" for a directory without its input file
};

// Builds n runs that go round four option sets and three labels, then two that do not succeed.
// With n = 4 that gives r0 to r3, stop and gone: six runs. The messages expected further down
// count on these numbers, so an added run changes their texts.
std::vector<RunSpec> study_runs(std::size_t n) {
  const char* options[] = {"ALL\n0.5\ny\n", "SO4\n0.02\nn\n", "ALL\n1.0\nn\n", "NO3\n0.5\ny\n"};
  std::vector<RunSpec> out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back({"study/r" + std::to_string(i), "area " + std::to_string(i % 3), options[i % 4]});
  }
  // The species line "xx" makes this run stop with status 1. Such a run still counts as up to date
  // when resumed, unlike the next one, whose status 2 makes it run again at each resume.
  out.push_back({"study/stop", "area 0", "xx\n0.5\nn\n"});  // stops: status 1
  out.push_back({"study/gone", "area 1", ""});              // fails: status 2
  return out;
}

// Cells are written without quoting, so labels and directories must hold no comma, quote or line
// break. The rows keep the order of `runs`, which is also the order in which the expected messages
// name them.
std::string sheet_of(const std::vector<RunSpec>& runs) {
  std::string out = "area,directory\r\n";
  for (const RunSpec& r : runs) out += r.label + "," + r.dir + "\r\n";
  return out;
}

// All runs with an input share the example's data, so their results differ through their options
// alone.
void lay_out(const RunDir& top, const std::vector<RunSpec>& runs) {
  const std::string input =
      read_file(std::string(DV98_SOURCE_DIR) + "/examples/basic/deciview24.dat");
  for (const RunSpec& r : runs) {
    if (r.options.empty()) {
      // The directory exists and has options, so the call is not refused for a missing directory;
      // the run itself fails for want of deciview24.dat.
      top.write(r.dir + "/nephel_options.txt", "ALL\n0.5\nn\n");  // without its input
      continue;
    }
    top.write(r.dir + "/nephel_options.txt", r.options);
    top.write(r.dir + "/deciview24.dat", input);
  }
  top.write("sheet.csv", sheet_of(runs));
}

// Each file of the runs' directories, with its inode and time of change: a file rewritten, or
// replaced, shows in one of them.
using Stamps = std::map<std::string, std::pair<ino_t, std::int64_t>>;
// Looks at the files directly inside each run directory and skips a directory that does not exist.
// Of a RunSpec it uses just `dir`, so callers may leave the other fields empty.
Stamps stamps_of(const std::string& top, const std::vector<RunSpec>& runs) {
  Stamps out;
  for (const RunSpec& r : runs) {
    if (!std::filesystem::exists(top + "/" + r.dir)) continue;
    for (const auto& e : std::filesystem::directory_iterator(top + "/" + r.dir)) {
      struct stat st {};
      ::stat(e.path().c_str(), &st);
      // Nanoseconds are kept because a rewrite may follow the first write within the same second.
      // Seconds since 1970 times 10^9 is about 1.7 * 10^18, which fits a signed 64-bit integer.
      out[r.dir + "/" + e.path().filename().string()] = {
          st.st_ino, std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
    }
  }
  return out;
}

// Only the files of directory `dir` in `a` and `b`, or all but them.
Stamps of_dir(const Stamps& s, const std::string& dir, bool in) {
  Stamps out;
  for (const auto& [name, stamp] : s) {
    // The slash after the directory matters: without it "study/r1" would also match the files of
    // "study/r10". With `in` false the comparison turns round and keeps the files of the other
    // directories.
    if ((name.rfind(dir + "/", 0) == 0) == in) out[name] = stamp;
  }
  return out;
}

// The summary's rows without their stamp keys.
nlohmann::ordered_json without_stamps(const std::string& json) {
  // The ordered JSON type keeps the keys as they stand in the text, so comparing two results also
  // checks the order of the columns, not just their values.
  nlohmann::ordered_json rows = nlohmann::ordered_json::parse(json);
  for (auto& row : rows) row.erase("stamp_files");
  return rows;
}

// The order of these arguments matters: a test below removes the first two by position, and the
// expected messages name s.csv, the first of the summaries, as the one resumed from.
const std::vector<std::string> kCall = {"--by-year", "--html",    "-j",        "2",
                                        "--study",   "sheet.csv", "--summary", "s.csv",
                                        "--summary", "s.json",    "--summary", "s.html"};

std::vector<std::string> resumed(std::vector<std::string> call) {
  call.insert(call.begin(), "--resume");
  return call;
}

// dv98 started in `dir`, its output to /dev/null, SIGTERM taking its default action.
pid_t start_dv98(const std::string& dir, const std::vector<std::string>& args) {
  // The strings and the pointer array are made before the fork, so the child has nothing left to
  // allocate for them, and `bin` and `args` stay alive until execv has used them.
  const std::string bin = dv98_binary();
  const std::vector<char*> argv = argv_of(bin, args);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child leaves through _exit, so it neither flushes output buffers copied from the test
    // process nor runs its exit handlers. Codes 126 and 127 keep a failed start apart from dv98's
    // 143.
    if (::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
    if (::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(126);
    ::signal(SIGTERM, SIG_DFL);
    // A blocked signal stays blocked across execv, as an ignored one stays ignored. Were the mask
    // not emptied, a SIGTERM blocked in the test process would never reach dv98.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// Interrupts a study at a random moment, resumes it, and compares it with an undisturbed one. The
// length of the undisturbed study sets the range of delays, so the signals spread over the whole
// run on a fast or a slow machine alike.
TEST(ResumedStudy, AfterSigtermAtAnyMomentItEqualsAStudyNeverInterrupted) {
  const std::vector<RunSpec> runs = study_runs(10);
  RunDir whole;
  lay_out(whole, runs);
  const auto began = std::chrono::steady_clock::now();
  const RunResult ref = whole.run(kCall);
  const auto took = std::chrono::steady_clock::now() - began;
  // The status is 2 although eleven of the twelve runs do not fail: the run without its input
  // decides it.
  ASSERT_EQ(ref.status, 2);
  const nlohmann::ordered_json want = without_stamps(ref.files.at("s.json"));
  std::mt19937 random(std::random_device{}());
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
  // Trials until three interrupted the study while it ran (a signal may also come before
  // dv98 is ready for it, or after it ended).
  int interrupted = 0;
  for (int trial = 0; trial < 40 && interrupted < 3; ++trial) {
    // The seed is random, so a failure cannot be repeated from the code alone; the trace on the
    // next line reports the delay that was used.
    const auto delay = std::uniform_int_distribution<std::int64_t>(0, span)(random);
    SCOPED_TRACE("SIGTERM after " + std::to_string(delay) + " us");
    RunDir top;
    lay_out(top, runs);
    const pid_t pid = start_dv98(top.path(), kCall);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(pid, SIGTERM);
    int ws = 0;
    ASSERT_EQ(::waitpid(pid, &ws, 0), pid);
    // 143 is 128 + 15, the number of SIGTERM, given as an ordinary exit status. A process killed
    // before dv98 handles the signal has no exit status, so WIFEXITED is false and the trial is
    // not counted, though its resume is still checked.
    if (WIFEXITED(ws) && WEXITSTATUS(ws) == 143) ++interrupted;
    // The runs that ended of themselves, as the interrupted study's summary has them.
    std::vector<RunSpec> finished;
    // An early signal leaves no summary. The list is then empty, the stamp check holds trivially,
    // and the resumed call has to run the whole study.
    if (std::filesystem::exists(top.path() + "/s.json")) {
      const nlohmann::ordered_json rows =
          nlohmann::ordered_json::parse(read_file(top.path() + "/s.json"));
      for (const auto& row : rows) {
        const int s = row["status"].get<int>();
        // With --by-year a run has a row per year as well, so the "all" row is taken to name it
        // once. Statuses 0 and 1 mean it ended by itself; failed (2) and interrupted (143) runs
        // are left out because they may be written again.
        if (row["period"] == "all" && (s == 0 || s == 1)) {
          finished.push_back({row["directory"].get<std::string>(), "", ""});
        }
      }
    }
    const Stamps before = stamps_of(top.path(), finished);
    const RunResult again = top.run(resumed(kCall));
    EXPECT_EQ(again.status, ref.status) << again.err;
    EXPECT_EQ(without_stamps(again.files.at("s.json")), want);
    EXPECT_EQ(masked_times(again.files.at("s.csv")), masked_times(ref.files.at("s.csv")));
    EXPECT_EQ(again.files.at("s.html"), ref.files.at("s.html"));
    EXPECT_EQ(stamps_of(top.path(), finished), before);
    // Resumed again, nothing changes: every run is reused but the failed one.
    const RunResult third = top.run(resumed(kCall));
    EXPECT_EQ(third.err.substr(third.err.rfind("resumed from")),
              "resumed from s.csv: 11 runs up to date, reused; 1 ran: 'study/gone' "
              "(failed, status 2)\n");
    // No times are masked here, unlike in the comparison with the undisturbed study: reused rows
    // must come back byte for byte, their old stamps included.
    EXPECT_EQ(third.files.at("s.csv"), again.files.at("s.csv"));
  }
  // If forty trials give fewer than three real interruptions, the test fails rather than pass
  // without having tested them.
  EXPECT_EQ(interrupted, 3);
}

// Changes one run in one way and expects that run and the failed one to run again, with the reason
// named. Each change is a lambda without captures, as a function pointer requires, so it gets all
// it needs through its arguments.
TEST(ResumedStudy, JustTheRunThatChangedRunsAgain) {
  const std::vector<RunSpec> runs = study_runs(4);
  struct Case {
    const char* label;
    std::string dir;  // the run that changes
    void (*change)(const RunDir& top, const std::string& dir);
    std::string reason;
    std::vector<std::string> call = kCall;
  };
  const std::vector<Case> cases = {
      {"its input touched", "study/r1",
       [](const RunDir& top, const std::string& dir) {
         const std::string path = top.path() + "/" + dir + "/deciview24.dat";
         struct stat st {};
         ::stat(path.c_str(), &st);
         // Access and modification time are both set ten seconds ahead. The content stays the
         // same, so a changed time alone has to be enough to run it again.
         const timespec times[2] = {{st.st_mtim.tv_sec + 10, 0}, {st.st_mtim.tv_sec + 10, 0}};
         ::utimensat(AT_FDCWD, path.c_str(), times, 0);
       },
       "'deciview24.dat' changed"},
      {"its options changed", "study/r2",
       [](const RunDir& top, const std::string& dir) {
         top.write(dir + "/nephel_options.txt", "ALL\n0.25\nn\n");
       },
       "'nephel_options.txt' changed"},
      {"one of its files removed", "study/r3",
       [](const RunDir& top, const std::string& dir) {
         std::filesystem::remove(top.path() + "/" + dir + "/EXAMPLE_Method1_1st-High_NO3.txt");
       },
       "'EXAMPLE_Method1_1st-High_NO3.txt' is gone"},
      {"its label changed", "study/r0",
       [](const RunDir& top, const std::string&) {
         // The lambda cannot capture `runs`, so it builds the list anew; the 4 must match the
         // study's size, or the sheet would name other runs.
         std::vector<RunSpec> changed = study_runs(4);
         changed[0].label = "another area";
         top.write("sheet.csv", sheet_of(changed));
       },
       "other labels"},
      {"a stopped run's options changed", "study/stop",
       [](const RunDir& top, const std::string& dir) {
         top.write(dir + "/nephel_options.txt", "yy\n0.5\nn\n");
       },
       "'nephel_options.txt' changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunDir top;
    lay_out(top, runs);
    ASSERT_EQ(top.run(c.call).status, 2);
    c.change(top, c.dir);
    const Stamps before = stamps_of(top.path(), runs);
    const RunResult r = top.run(resumed(c.call));
    EXPECT_EQ(r.status, 2);
    // Standard error may hold earlier lines, so the text is compared from the last "resumed from"
    // to its end. Of six runs four are reused; the changed one and the failed one make two.
    EXPECT_EQ(r.err.substr(r.err.rfind("resumed from")),
              "resumed from s.csv: 4 runs up to date, reused; 2 ran: '" + c.dir + "' (" + c.reason +
                  "), 'study/gone' (failed, status 2)\n");
    EXPECT_EQ(r.out.find("==> " + c.dir + " <==") != std::string::npos, true) << r.out;
    // The other runs' files are as they were; the summaries are those of a study of the
    // changed runs that runs them all.
    EXPECT_EQ(of_dir(stamps_of(top.path(), runs), c.dir, false), of_dir(before, c.dir, false));
    // The same change is made here before the first run. For the removed file there is nothing to
    // remove yet, which std::filesystem::remove reports by returning false, not by throwing.
    RunDir fresh;
    lay_out(fresh, runs);
    c.change(fresh, c.dir);
    const RunResult full = fresh.run(c.call);
    EXPECT_EQ(without_stamps(r.files.at("s.json")), without_stamps(full.files.at("s.json")));
    EXPECT_EQ(r.files.at("s.html"), full.files.at("s.html"));
  }
  // Another call's options that shape the rows: every run runs again.
  RunDir top;
  lay_out(top, runs);
  ASSERT_EQ(top.run(kCall).status, 2);
  std::vector<std::string> plain = kCall;
  plain.erase(plain.begin(), plain.begin() + 2);  // without --by-year and --html
  const RunResult r = top.run(resumed(plain));
  EXPECT_EQ(r.err.substr(r.err.rfind("resumed from")),
            "resumed from s.csv: 0 runs up to date, reused; 6 ran: 'study/r0' (other "
            "options), 'study/r1' (other options), 'study/r2' (other options), 'study/r3' "
            "(other options), 'study/stop' (other options), 'study/gone' (failed, status 2)\n");
  // A new run in the sheet runs; the JSON summary serves as well as the CSV one.
  const std::vector<RunSpec> more = study_runs(5);
  top.write("study/r4/nephel_options.txt", more[4].options);
  top.write("study/r4/deciview24.dat", read_file(top.path() + "/study/r0/deciview24.dat"));
  top.write("sheet.csv", sheet_of(more));
  // The summaries now hold the rows of the call without --by-year, so this call leaves it out too.
  // The missing -j and the different set of summaries do not make a run out of date: r0 to r3 and
  // stop are reused.
  const RunResult added = top.run({"--resume", "--study", "sheet.csv", "--summary", "s.json"});
  EXPECT_EQ(added.err.substr(added.err.rfind("resumed from")),
            "resumed from s.json: 5 runs up to date, reused; 2 ran: 'study/r4' (new), "
            "'study/gone' (failed, status 2)\n");
}

// A lost task of a job array: its part's summary holds an interrupted run. The task run
// again with --resume runs that run alone, and the merge of the parts is one call's.
TEST(ResumedStudy, ALostPartRunsAgainAloneAndTheMergeIsWhole) {
  // Cut in two, the six runs give r0, r1 and r2 to part 1, which ends with 0, and r3, stop and
  // gone to part 2, which ends with 2.
  const std::vector<RunSpec> runs = study_runs(4);  // r0..r3, stop, gone
  RunDir top;
  lay_out(top, runs);
  auto part = [](const std::string& k) {
    return std::vector<std::string>{"--by-year", "--study",   "sheet.csv",          "--part",
                                    k + "/2",    "--summary", "parts/" + k + ".csv"};
  };
  std::filesystem::create_directories(top.path() + "/parts");
  const RunResult p1 = top.run(part("1"));
  ASSERT_EQ(p1.status, 0) << p1.err;
  ASSERT_EQ(top.run(part("2")).status, 2);
  // The task's run of r3 stopped by the scheduler's SIGTERM: its row as the study writes it.
  std::string lost = read_file(top.path() + "/parts/2.csv");
  // The + 2 steps over the CR LF before the row, while `end` stops in front of the CR LF that
  // follows r3's last row. The replacement therefore covers its year rows too and needs no line
  // end of its own.
  const std::size_t row = lost.find("\r\nstudy/r3,") + 2;
  const std::size_t end = lost.find("\r\nstudy/stop,");
  lost.replace(row, end - row,
               "study/r3,area 0,all,143,study/r3: the run was stopped by SIGTERM before it ended; "
               "run it again for its results,0," +
                   std::string(28, ',') +
                   lost.substr(lost.find("dv98 ", row),
                               lost.find(',', lost.find("dv98 ", row)) - lost.find("dv98 ", row)) +
                   ",");
  top.write("parts/2.csv", lost);
  const RunResult merged_lost =
      top.run({"--merge", "--summary", "m.csv", "parts/1.csv", "parts/2.csv"});
  // The interrupted run's 143 prevails over the failed run's 2 in the status of the merge.
  EXPECT_EQ(merged_lost.status, 143) << merged_lost.err;

  const Stamps before = stamps_of(top.path(), runs);
  const RunResult again = top.run(resumed(part("2")));
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.err.substr(again.err.rfind("resumed from")),
            "resumed from parts/2.csv: 1 run up to date, reused; 2 ran: 'study/r3' "
            "(interrupted), 'study/gone' (failed, status 2)\n");
  EXPECT_EQ(of_dir(of_dir(stamps_of(top.path(), runs), "study/r3", false), "study/gone", false),
            of_dir(of_dir(before, "study/r3", false), "study/gone", false));
  const RunResult merged = top.run(
      {"--merge", "--summary", "m.csv", "--summary", "m.html", "parts/1.csv", "parts/2.csv"});
  EXPECT_EQ(merged.status, 2);
  RunDir one;
  lay_out(one, runs);
  const RunResult whole =
      one.run({"--by-year", "--study", "sheet.csv", "--summary", "m.csv", "--summary", "m.html"});
  EXPECT_EQ(masked_times(merged.files.at("m.csv")), masked_times(whole.files.at("m.csv")));
  EXPECT_EQ(merged.files.at("m.html"), whole.files.at("m.html"));
}

TEST(ResumedStudy, ASummaryDv98DidNotWriteIsRefusedBeforeAnyRun) {
  const std::vector<RunSpec> runs = study_runs(2);
  RunDir top;
  lay_out(top, runs);
  ASSERT_EQ(top.run({"--study", "sheet.csv", "--summary", "s.csv", "--summary", "s.json"}).status,
            2);
  const std::string csv = read_file(top.path() + "/s.csv");
  const std::string json = read_file(top.path() + "/s.json");
  std::string version = top.run({"--version"}).out;
  // Cuts the five characters of "dv98 " from the front and the line feed from the end, six in all:
  // "dv98 1.2.3\n" has 11 characters and leaves the 5 of "1.2.3".
  version = version.substr(5, version.size() - 6);
  auto older = [&](std::string text) {
    for (std::size_t at = text.find("dv98 " + version); at != std::string::npos;
         at = text.find("dv98 " + version, at)) {
      // The search goes on from the same place, so the loop ends because the new text no longer
      // matches; that needs a `version` other than 0.0.1.
      text.replace(at, 5 + version.size(), "dv98 0.0.1");
    }
    return text;
  };
  // The line the last row starts on.
  const auto gone_line =
      std::count(csv.begin(), csv.begin() + static_cast<long>(csv.rfind("\r\nstudy/gone") + 2),
                 '\n') +
      1;
  const std::string tail =
      "; --resume reuses only the rows of a summary this dv98 wrote: remove it, or give "
      "another --summary file, to run every run\n";
  struct Case {
    const char* label;
    std::string file;
    std::string text;
    std::string err;
  };
  // The CSV cut short loses its last three characters, the CR LF and one before it, so the fault
  // is reported at the line where the last row starts.
  const std::vector<Case> cases = {
      {"a sample sheet", "x.csv", sheet_of(runs),
       "'x.csv': line 1: not a dv98 CSV summary (its header is not that of a dv98 summary)"},
      {"another version's CSV", "x.csv", older(csv),
       "'x.csv': a summary written by dv98 0.0.1, not by dv98 " + version},
      {"another version's JSON", "x.json", older(json),
       "'x.json': a summary written by dv98 0.0.1, not by dv98 " + version},
      {"an earlier version's columns", "x.csv", "directory,period,status,message\r\nd,all,0,\r\n",
       "'x.csv': line 1: a summary of another version of dv98 (its columns are not those of a "
       "summary "
       "this version of dv98 writes)"},
      {"a CSV cut short", "x.csv", csv.substr(0, csv.size() - 3),
       "'x.csv': line " + std::to_string(gone_line) + ": cut short: its last row is incomplete"},
      {"a JSON text that is no summary", "x.json", "{\"a\": 1}\n",
       "'x.json': not a dv98 JSON summary (not an array of summary rows)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunDir d;
    lay_out(d, runs);
    d.write(c.file, c.text);
    const RunResult r = d.run({"--resume", "--study", "sheet.csv", "--summary", c.file});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "dv98: " + c.err + tail);
    // The refused file must keep its bytes, and the report that r0 would have written must be
    // absent: the refusal comes before any writing.
    EXPECT_EQ(read_file(d.path() + "/" + c.file), c.text);
    EXPECT_FALSE(std::filesystem::exists(d.path() + "/study/r0/EXAMPLE_dv_report_ALL.txt"));
  }
  const RunResult r = top.run({"--resume", "--study", "sheet.csv", "--summary", "s.html"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "dv98: --resume needs a .csv or .json --summary file, whose rows it reuses\n");
}

}  // namespace
}  // namespace dv98::test
