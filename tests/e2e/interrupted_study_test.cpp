// An interrupted study: on SIGINT or SIGTERM, dv98 starts no more runs, stops the running
// ones, names them in one line, writes the summary with a row for every directory and ends
// with 128 + the signal's number; so too the working directory's run with a summary. The run
// that is under way reads its input from a FIFO the test holds open without writing, so it
// waits there for as long as the test wants.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/processes.h"
#include "support/run_dir.h"
#include "support/stamp_times.h"

namespace dv98::test {
namespace {

Files regular_files(const std::string& dir) {
  Files f;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.is_regular_file()) f[e.path().filename().string()] = read_file(e.path().string());
  }
  return f;
}

// What dv98 wrote and how it ended, once it has ended. Should it not end of itself (a run it
// failed to stop), it is killed after a while, so that the test fails instead of hanging.
struct Ended {
  std::string out;
  std::string err;
  int wait_status = 0;
  bool waited = false;
};

Ended collect(const Started& dv) {
  std::mutex m;
  std::condition_variable cv;
  bool ended = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return ended; })) {
      ::kill(dv.pid, SIGKILL);
    }
  });
  Ended e;
  e.out = read_all(dv.out);
  e.err = read_all(dv.err);
  e.waited = ::waitpid(dv.pid, &e.wait_status, 0) == dv.pid;
  {
    const std::lock_guard lock(m);
    ended = true;
  }
  cv.notify_one();
  watchdog.join();
  ::close(dv.out);
  ::close(dv.err);
  return e;
}

struct SignalCase {
  const char* label;
  int sig;
  int status;
  const char* name;
};

class InterruptedStudy : public ::testing::TestWithParam<SignalCase> {};

TEST_P(InterruptedStudy, FinishedRunsStandTheOthersAreMarkedAndTheStatusNamesTheSignal) {
  const SignalCase& c = GetParam();
  const std::string input =
      read_file(std::string(DV98_SOURCE_DIR) + "/examples/basic/deciview24.dat");
  const std::string options = "ALL\n0.5\ny\n";
  RunDir top;
  for (const char* d : {"done", "waits", "later"}) {
    top.write(std::string(d) + "/nephel_options.txt", options);
  }
  top.write("done/deciview24.dat", input);
  top.write("later/deciview24.dat", input);
  const std::string fifo = top.path() + "/waits/deciview24.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

  // One run at a time: "waits" starts once "done" has ended, and "later" would follow it.
  const Started dv =
      start_dv98(top.path(), {"-j", "1", "--summary", "s.json", "done", "waits", "later"});
  ASSERT_GT(dv.pid, 0);
  const int writer = open_when_read(fifo);
  ASSERT_GE(writer, 0) << "the run of 'waits' never opened its input";
  const Files done_before = regular_files(top.path() + "/done");
  ASSERT_EQ(::kill(dv.pid, c.sig), 0);
  const Ended e = collect(dv);
  ::close(writer);
  ASSERT_TRUE(e.waited);
  const int st = e.wait_status;
  const std::string& out = e.out;
  const std::string& err = e.err;
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), c.status);

  // The finished run is the run of its directory alone, and left as it was.
  RunDir alone;
  alone.write("nephel_options.txt", options);
  alone.write("deciview24.dat", input);
  const RunResult single = alone.run();
  ASSERT_EQ(single.status, 0);
  ASSERT_EQ(single.err, "");
  EXPECT_EQ(regular_files(top.path() + "/done"), done_before);
  EXPECT_EQ(regular_files(top.path() + "/done"), single.files);
  // The stopped run's block holds what it had written out: nothing, its console lines being
  // still in its buffer; the run not started has no block and no files.
  EXPECT_EQ(out, "==> done <==\n" + single.out + "==> waits <==\n");
  EXPECT_EQ(err, std::string("dv98: interrupted by ") + c.name +
                     ": 1 run stopped ('waits'), 1 not started; their summary rows have status " +
                     std::to_string(c.status) +
                     "\ndv98: 3 runs: 1 ended normally, 2 interrupted (status " +
                     std::to_string(c.status) + "); wrote s.json\n");
  EXPECT_EQ(regular_files(top.path() + "/later").size(), 2U);

  const nlohmann::ordered_json rows =
      nlohmann::ordered_json::parse(read_file(top.path() + "/s.json"));
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0]["directory"], "done");
  EXPECT_EQ(rows[0]["status"], 0);
  EXPECT_EQ(rows[0]["message"], "");
  EXPECT_TRUE(rows[0]["m1_dv"].is_number());
  EXPECT_EQ(rows[0]["report"], "done/EXAMPLE_dv_report_ALL.txt");
  const std::map<std::string, std::string> messages = {
      {"waits", std::string("'waits': the run was stopped by ") + c.name +
                    " before it ended; run it again for its results"},
      {"later",
       std::string("'later': the run was not started: the study was interrupted by ") + c.name},
  };
  for (std::size_t i = 1; i < 3; ++i) {
    const nlohmann::ordered_json& row = rows[i];
    SCOPED_TRACE(row.dump());
    const std::string dir = row["directory"].get<std::string>();
    EXPECT_EQ(dir, i == 1 ? "waits" : "later");
    EXPECT_EQ(row["status"], c.status);
    EXPECT_EQ(row["message"], messages.at(dir));
    // No results, no files named.
    for (const char* key :
         {"name", "species", "threshold", "days", "m1_dv", "m2a_dv", "m2b_dv", "report"}) {
      EXPECT_TRUE(row[key].is_null()) << key;
    }
  }
}

// A SIGINT that is pending when dv98 starts (blocked, as exec keeps it): the study
// takes it before its first run.
void sigint_pending() {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGINT);
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  ::raise(SIGINT);
}

// The same, and no file may grow beyond 10 bytes: the summary cannot be written (the write
// fails with EFBIG, dv98 ignoring SIGXFSZ), though it can be created.
void sigint_pending_and_tiny_files() {
  const rlimit tiny{10, 10};
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  sigint_pending();
}

// Interrupted before any run started: no run stopped, every run not started, and the line
// still says what their rows hold; the summary has a row for each, and no run wrote a file.
TEST(StudyInterruptedAtItsStart, NoRunStartsAndTheirRowsSaySo) {
  const std::string input =
      read_file(std::string(DV98_SOURCE_DIR) + "/examples/basic/deciview24.dat");
  RunDir top;
  for (const char* d : {"a", "b"}) {
    top.write(std::string(d) + "/nephel_options.txt", "ALL\n0.5\nn\n");
    top.write(std::string(d) + "/deciview24.dat", input);
  }
  const Started dv =
      start_dv98(top.path(), {"--summary", "s.json", "a", "b"}, nullptr, sigint_pending);
  ASSERT_GT(dv.pid, 0);
  const Ended e = collect(dv);
  ASSERT_TRUE(e.waited);
  ASSERT_TRUE(WIFEXITED(e.wait_status)) << "wait status " << e.wait_status;
  EXPECT_EQ(WEXITSTATUS(e.wait_status), 130);
  EXPECT_EQ(e.out, "");
  const std::string line =
      "dv98: interrupted by SIGINT: 0 runs stopped, 2 not started; their summary rows have "
      "status 130\n";
  EXPECT_EQ(e.err.substr(0, line.size()), line) << e.err;
  for (const char* d : {"a", "b"}) {
    EXPECT_EQ(regular_files(top.path() + "/" + d).size(), 2U) << d;
  }
  const nlohmann::ordered_json rows =
      nlohmann::ordered_json::parse(read_file(top.path() + "/s.json"));
  ASSERT_EQ(rows.size(), 2U);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string dir = i == 0 ? "a" : "b";
    EXPECT_EQ(rows[i]["directory"], dir);
    EXPECT_EQ(rows[i]["status"], 130);
    EXPECT_EQ(rows[i]["message"],
              "'" + dir + "': the run was not started: the study was interrupted by SIGINT");
  }
}

// An interrupted study whose summary cannot be written still ends with 128 + the signal:
// the interruption is what ended it, and the failed summary is said on standard error.
TEST(StudyInterruptedAtItsStart, ASummaryThatCannotBeWrittenKeepsTheSignalsStatus) {
  RunDir top;
  for (const char* d : {"a", "b"})
    top.write(std::string(d) + "/nephel_options.txt", "ALL\n0.5\nn\n");
  const Started dv = start_dv98(top.path(), {"--summary", "s.csv", "a", "b"}, nullptr,
                                sigint_pending_and_tiny_files);
  ASSERT_GT(dv.pid, 0);
  const Ended e = collect(dv);
  ASSERT_TRUE(e.waited);
  ASSERT_TRUE(WIFEXITED(e.wait_status)) << "wait status " << e.wait_status;
  EXPECT_EQ(WEXITSTATUS(e.wait_status), 130) << e.err;
  EXPECT_NE(e.err.find("interrupted by SIGINT"), std::string::npos) << e.err;
  EXPECT_NE(e.err.find("s.csv"), std::string::npos) << e.err;
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedStudy,
                         ::testing::Values(SignalCase{"Int", SIGINT, 130, "SIGINT"},
                                           SignalCase{"Term", SIGTERM, 143, "SIGTERM"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace dv98::test

namespace dv98::test {
namespace {

// The working directory's run with a summary and no directories runs as a study's run does,
// in a child process: its console, status and files are those of the plain call, and its row
// names the directory ".".
TEST(WorkingDirectoryStudy, TheRunAndItsRowAreThoseOfThePlainCall) {
  const std::string input =
      read_file(std::string(DV98_SOURCE_DIR) + "/examples/basic/deciview24.dat");
  struct Case {
    const char* options;
    int status;
    const char* message;
  };
  for (const Case& c : {Case{"ALL\n0.5\ny\n", 0, ""}, Case{"xx\n0.5\nn\n", 1, nullptr}}) {
    SCOPED_TRACE(c.options);
    RunDir plain;
    plain.write("nephel_options.txt", c.options);
    plain.write("deciview24.dat", input);
    const RunResult p = plain.run();
    ASSERT_EQ(p.status, c.status);
    RunDir with;
    with.write("nephel_options.txt", c.options);
    with.write("deciview24.dat", input);
    RunResult r = with.run({"--summary", "s.json"});
    EXPECT_EQ(r.status, p.status);
    EXPECT_EQ(r.out, p.out);
    EXPECT_EQ(r.err, p.err);
    ASSERT_EQ(r.files.count("s.json"), 1U);
    const nlohmann::ordered_json rows = nlohmann::ordered_json::parse(r.files.at("s.json"));
    r.files.erase("s.json");
    EXPECT_EQ(r.files, p.files);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0]["directory"], ".");
    EXPECT_EQ(rows[0]["status"], c.status);
    if (c.status == 0) {
      EXPECT_EQ(rows[0]["message"], "");
      EXPECT_EQ(rows[0]["report"], "EXAMPLE_dv_report_ALL.txt");
      EXPECT_TRUE(rows[0]["m1_dv"].is_number());
    } else {
      // The stop's reason line, as standard error shows it without "dv98: ".
      EXPECT_EQ("dv98: " + rows[0]["message"].get<std::string>() + "\n",
                p.err.substr(p.err.rfind("dv98: ")));
      EXPECT_TRUE(rows[0]["m1_dv"].is_null());
    }
  }
}

// Interrupted, the working directory's run is stopped and its row says so.
TEST(WorkingDirectoryStudy, AnInterruptionStillWritesTheSummary) {
  RunDir top;
  top.write("nephel_options.txt", "ALL\n0.5\nn\n");
  const std::string fifo = top.path() + "/deciview24.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const Started dv = start_dv98(top.path(), {"--summary", "s.csv"});
  ASSERT_GT(dv.pid, 0);
  const int writer = open_when_read(fifo);
  ASSERT_GE(writer, 0) << "the run never opened its input";
  ASSERT_EQ(::kill(dv.pid, SIGINT), 0);
  const Ended e = collect(dv);
  ::close(writer);
  ASSERT_TRUE(e.waited);
  ASSERT_TRUE(WIFEXITED(e.wait_status));
  EXPECT_EQ(WEXITSTATUS(e.wait_status), 130);
  EXPECT_EQ(e.out, "");
  EXPECT_EQ(e.err,
            "dv98: interrupted by SIGINT: 1 run stopped ('.'), 0 not started; their summary "
            "rows have status 130\n");
  const std::string csv = read_file(top.path() + "/s.csv");
  const std::string row = csv.substr(csv.find("\r\n") + 2);
  EXPECT_EQ(row.rfind(".,all,130,'.': the run was stopped by SIGINT before it ended; run it again "
                      "for its results,0,,",
                      0),
            0U)
      << row;
}

// Whether a process is gone (or ended, and not yet waited for).
bool ended_process(pid_t pid) {
  std::string stat;
  try {
    stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  } catch (const std::runtime_error&) {
    return true;
  }
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// A study killed outright (SIGKILL, which it cannot take) takes its runs with it: a run left
// behind would go on writing its files after the study has ended. Both runs wait for their
// inputs on FIFOs the test holds open, so that only their ending can stop them.
TEST(KilledStudy, ItsRunsEndWithIt) {
  if (!std::filesystem::exists("/proc/self/stat")) GTEST_SKIP() << "no /proc to see the runs";
  RunDir top;
  std::vector<int> writers;
  for (const char* d : {"w1", "w2"}) {
    top.write(std::string(d) + "/nephel_options.txt", "ALL\n0.5\nn\n");
    ASSERT_EQ(::mkfifo((top.path() + "/" + d + "/deciview24.dat").c_str(), 0644), 0);
  }
  const Started dv = start_dv98(top.path(), {"-j", "2", "w1", "w2"});
  ASSERT_GT(dv.pid, 0);
  for (const char* d : {"w1", "w2"}) {
    writers.push_back(open_when_read(top.path() + "/" + d + "/deciview24.dat"));
    ASSERT_GE(writers.back(), 0) << d;
  }
  const std::vector<pid_t> runs = children_of(dv.pid);
  ASSERT_EQ(runs.size(), 2U);
  ASSERT_EQ(::kill(dv.pid, SIGKILL), 0);
  // Its console pipes are not read: a run left behind would hold them open.
  int st = 0;
  ASSERT_EQ(::waitpid(dv.pid, &st, 0), dv.pid);
  EXPECT_TRUE(WIFSIGNALED(st));
  bool all_ended = false;
  for (int tries = 0; tries < 500 && !all_ended; ++tries) {
    all_ended = ended_process(runs[0]) && ended_process(runs[1]);
    if (!all_ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(all_ended) << "a run goes on after its study was killed";
  for (const pid_t run : runs) {
    if (!ended_process(run)) ::kill(run, SIGKILL);
  }
  for (const int w : writers) ::close(w);
  ::close(dv.out);
  ::close(dv.err);
}

// A SIGTERM while the summary files are written, here as the first one's bytes go out, is
// held until the last is whole: every file holds what an uninterrupted study writes, and the
// study says it was interrupted and ends with 143.
TEST(InterruptedSummaries, ASignalBetweenTwoSummaryFilesLosesNone) {
  const std::vector<std::string> call = {"--summary", "s.csv",  "--summary", "s.json",
                                         "--summary", "s.html", "a",         "b"};
  auto lay_out = [](const RunDir& top) {
    for (const char* d : {"a", "b"}) {
      top.write(std::string(d) + "/nephel_options.txt", "ALL\n0.5\nn\n");
      top.write(std::string(d) + "/deciview24.dat",
                read_file(std::string(DV98_SOURCE_DIR) + "/examples/basic/deciview24.dat"));
    }
  };
  RunDir clean_dir;
  lay_out(clean_dir);
  const RunResult clean = clean_dir.run(call);
  ASSERT_EQ(clean.status, 0) << clean.err;
  RunDir logs;
  RunDir top;
  lay_out(top);
  RunResult r;
  {
    std::vector<std::pair<std::string, std::string>> vars = {
        {"LD_PRELOAD", DV98_FAULT_SHIM},
        {"DV98_FAULT", "signal:1"},
        {"DV98_FAULT_SIGNAL", std::to_string(SIGTERM)},
        {"DV98_FAULT_LOG", logs.path() + "/log"}};
#ifdef DV98_SANITIZED
    vars.emplace_back("ASAN_OPTIONS", "verify_asan_link_order=0");
#endif
    const ScopedEnv env(vars);
    r = top.run(call);
  }
  ASSERT_EQ(read_file(logs.path() + "/log").rfind("signal ", 0), 0U);  // the signal was sent
  EXPECT_EQ(r.status, 143);
  EXPECT_EQ(r.out, clean.out);
  EXPECT_EQ(r.err,
            "dv98: interrupted by SIGTERM after the runs had ended; the summary files are "
            "whole\ndv98: 2 runs: 2 ended normally; wrote s.csv, s.json, s.html\n");
  for (const char* f : {"s.csv", "s.json", "s.html"}) {
    SCOPED_TRACE(f);
    ASSERT_EQ(r.files.count(f), 1U);
    // The file stamps hold the times each call's runs wrote their files.
    EXPECT_EQ(masked_times(r.files.at(f)), masked_times(clean.files.at(f)));
  }
}

}  // namespace
}  // namespace dv98::test
