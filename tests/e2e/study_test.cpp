// Study runs: many run directories in one call. Each directory's files are those of a single
// run started in it, for any number of runs at once; the console blocks come in the order the
// directories were given; a failing or dying run stands among good ones; the summary's
// values are those of each run's report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/processes.h"
#include "support/run_dir.h"
#include "support/stamp_times.h"

namespace dv98::test {
namespace {

using Files = std::map<std::string, std::string>;

Files files_of(const std::string& dir) {
  Files f;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.is_regular_file()) f[e.path().filename().string()] = read_file(e.path().string());
  }
  return f;
}

std::string example(const char* name) {
  return read_file(std::string(DV98_SOURCE_DIR) + "/examples/basic/" + name);
}

// A run directory of the study: its input files (none for a directory left out).
struct Dir {
  std::string name;
  Files inputs;
  bool exists = true;
};

std::vector<Dir> study_dirs() {
  const std::string input = example("deciview24.dat");
  // A small input whose third record has an invalid character in its total.
  const std::string small =
      "SMALL.DAT\nt1\nt2\nt3\n     1\n"
      "2016     1          1    300.000  4000.000      0.100000  0.100000  0.000000  0.000000"
      "  0.000000  0.000000  0.000000\n"
      "2016     2          1    300.000  4000.000      0.300000  0.100000  0.000000  0.000000"
      "  0.000000  0.000000  0.000000\n"
      "2016     3          1    300.000  4000.000      0.2x0000  0.100000  0.000000  0.000000"
      "  0.000000  0.000000  0.000000\n";
  return {
      {"qa", {{"nephel_options.txt", "ALL\n0.5\ny\n"}, {"deciview24.dat", input}}},
      {"lean", {{"nephel_options.txt", "SO4\n0.02\nn\n"}, {"deciview24.dat", input}}},
      {"with blank", {{"nephel_options.txt", "ALL\n1.0\nn\n"}, {"deciview24.dat", small}}},
      {"stop", {{"nephel_options.txt", "xx\n0.5\nn\n"}, {"deciview24.dat", input}}},
      {"no input", {{"nephel_options.txt", "ALL\n0.5\nn\n"}}},
  };
}

void lay_out(const RunDir& top, const std::vector<Dir>& dirs) {
  for (const Dir& d : dirs) {
    if (!d.exists) continue;
    std::filesystem::create_directories(top.path() + "/" + d.name);
    for (const auto& [file, bytes] : d.inputs) top.write(d.name + "/" + file, bytes);
  }
}

// What one run gives when dv98 is started in its directory, with its messages naming the
// run's files under the directory, as a study names them: "dv98: deciview24.dat: ..." there
// is "dv98: DIR/deciview24.dat: ..." here.
struct Single {
  RunResult run;
  std::string err_in_study;
};

Single single_run(const Dir& d) {
  Single s;
  RunDir alone;
  for (const auto& [file, bytes] : d.inputs) alone.write(file, bytes);
  s.run = alone.run();
  std::string err = s.run.err;
  for (const char* file : {"deciview24.dat", "nephel_options.txt"}) {
    for (const char* head : {"dv98: ", "dv98: warning: "}) {
      const std::string from = std::string(head) + file + ":";
      const std::string to = std::string(head) + d.name + "/" + file + ":";
      for (std::size_t at = err.find(from); at != std::string::npos;
           at = err.find(from, at + to.size())) {
        err.replace(at, from.size(), to);
      }
    }
  }
  s.err_in_study = err;
  return s;
}

TEST(Study, EveryNumberOfRunsAtOnceGivesTheBytesOfTheSingleRuns) {
  const std::vector<Dir> dirs = study_dirs();
  std::vector<Single> singles;
  std::string out;
  std::string err;
  int status = 0;
  for (const Dir& d : dirs) {
    singles.push_back(single_run(d));
    out += "==> " + d.name + " <==\n" + singles.back().run.out;
    err += singles.back().err_in_study;
    status = std::max(status, singles.back().run.status);
  }
  // The single runs: two normal ends, one with a warning and its total line, a species stop
  // and a missing input (status 2). The study's closing line counts them.
  ASSERT_EQ(singles[0].run.status, 0);
  ASSERT_EQ(singles[2].run.status, 0);
  ASSERT_NE(singles[2].run.err.find("invalid character 'x'"), std::string::npos);
  ASSERT_EQ(singles[3].run.status, 1);
  ASSERT_EQ(singles[4].run.status, 2);
  ASSERT_EQ(status, 2);
  err += "dv98: 5 runs: 3 ended normally, 1 stopped (status 1), 1 failed (status 2)\n";
  std::vector<std::string> args;
  for (const Dir& d : dirs) args.push_back(d.name);
  for (const char* jobs : {"1", "2", "3", "16"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    RunDir top;
    lay_out(top, dirs);
    std::vector<std::string> call = {"-j", jobs};
    call.insert(call.end(), args.begin(), args.end());
    const RunResult r = top.run(call);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, err);
    EXPECT_TRUE(r.files.empty());  // nothing lands beside the directories
    for (std::size_t i = 0; i < dirs.size(); ++i) {
      if (!dirs[i].exists) continue;
      EXPECT_EQ(files_of(top.path() + "/" + dirs[i].name), singles[i].run.files) << dirs[i].name;
    }
  }
}

TEST(Study, OneDirectoryShowsItsOwnConsole) {
  const Dir d = study_dirs()[2];
  const Single s = single_run(d);
  RunDir top;
  lay_out(top, {d});
  const RunResult r = top.run({d.name + "/"});
  EXPECT_EQ(r.status, s.run.status);
  EXPECT_EQ(r.out, s.run.out);
  EXPECT_EQ(r.err, s.err_in_study);
  EXPECT_EQ(files_of(top.path() + "/" + d.name), s.run.files);
}

TEST(Study, TwoNamesOfOneDirectoryAreRefused) {
  RunDir top;
  lay_out(top, {study_dirs()[0]});
  std::filesystem::create_directory_symlink("qa", top.path() + "/link");
  const RunResult r = top.run({"qa", "link"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "dv98: run directories 'qa' and 'link' are the same directory\n");
  EXPECT_EQ(files_of(top.path() + "/qa").size(), 2U);  // no run started
}

// The report's printed numbers, by summary key, read from its lines.
std::map<std::string, std::string> report_numbers(const std::string& report) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < report.size();) {
    const std::size_t end = report.find("\r\n", at);
    lines.push_back(report.substr(at, end - at));
    at = end == std::string::npos ? report.size() : end + 2;
  }
  auto line_after = [&](const std::string& text, std::size_t skip = 0) -> std::string {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(text) != std::string::npos) {
        return i + skip < lines.size() ? lines[i + skip] : "";
      }
    }
    ADD_FAILURE() << "no line with " << text;
    return "";
  };
  // The text after a line's last ':' up to " dv", blanks trimmed.
  auto value = [](const std::string& line) {
    std::string v = line.substr(line.rfind(':') + 1);
    if (const std::size_t dv = v.find(" dv"); dv != std::string::npos) v.resize(dv);
    v.erase(0, v.find_first_not_of(' '));
    return v;
  };
  std::map<std::string, std::string> n;
  auto put_ints = [&](const std::string& line, const char* format,
                      std::initializer_list<const char*> keys) {
    int v[4] = {};
    const int got = std::sscanf(line.c_str(), format, &v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(got, static_cast<int>(keys.size())) << line;
    int k = 0;
    for (const char* key : keys) n[key] = std::to_string(v[k++]);
  };
  n["days"] = value(line_after("Days processed:"));
  n["receptors"] = value(line_after("Receptors processed:"));
  n["max_dv"] = value(line_after("The largest delta-deciview change is:"));
  n["days_at_threshold"] = value(line_after("The largest delta-deciview change is:", 1));
  n["days_at_1"] = value(line_after("The largest delta-deciview change is:", 2));
  const std::string m1 = line_after("Method 1.", 1);
  put_ints(m1, " The '%d High'", {"m1_rank"});
  n["m1_dv"] = value(m1);
  put_ints(line_after("Method 1.", 2), " at receptor %d on day %d(%d)",
           {"m1_receptor", "m1_day", "m1_year"});
  n["m2a_dv"] = value(line_after("Method 2a.", 1));
  put_ints(line_after("Method 2a.", 2), " at receptor %d on day %d(%d)",
           {"m2a_receptor", "m2a_day", "m2a_year"});
  n["m2a_days_at_threshold"] = value(line_after("Method 2a.", 3));
  n["m2a_days_at_1"] = value(line_after("Method 2a.", 4));
  n["m2b_dv"] = value(line_after("using a weighted averaging method is:"));
  put_ints(line_after("using a weighted averaging method is:", 1), " at receptor %d",
           {"m2b_receptor"});
  put_ints(line_after("using a weighted averaging method is:", 2), " using days %d(%d) and%d(%d)",
           {"m2b_day1", "m2b_year1", "m2b_day2", "m2b_year2"});
  return n;
}

// A summary value as the report prints it: reals to three decimals, integers as they are.
std::string as_printed(const nlohmann::ordered_json& v) {
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v.get<double>());
  return buf;
}

void expect_row_matches_report(const nlohmann::ordered_json& row, const std::string& top) {
  SCOPED_TRACE(row.dump());
  ASSERT_TRUE(row["report"].is_string());
  const std::map<std::string, std::string> printed =
      report_numbers(read_file(top + "/" + row["report"].get<std::string>()));
  for (const auto& [key, text] : printed) {
    ASSERT_TRUE(row.contains(key)) << key;
    EXPECT_EQ(as_printed(row[key]), text) << key;
  }
}

TEST(Study, TheSummaryHoldsEachRunsReportNumbers) {
  const std::vector<Dir> dirs = study_dirs();
  std::vector<std::string> args;
  for (const Dir& d : dirs) args.push_back(d.name);
  RunDir top;
  lay_out(top, dirs);
  std::vector<std::string> call = {"--summary", "study.json", "-j", "3"};
  call.insert(call.end(), args.begin(), args.end());
  const RunResult r = top.run(call);
  ASSERT_EQ(r.status, 2);
  const nlohmann::ordered_json rows = nlohmann::ordered_json::parse(r.files.at("study.json"));
  ASSERT_EQ(rows.size(), dirs.size());
  const char* keys[] = {"directory",
                        "period",
                        "status",
                        "message",
                        "warnings",
                        "warning_lines",
                        "name",
                        "species",
                        "threshold",
                        "days",
                        "receptors",
                        "max_dv",
                        "days_at_threshold",
                        "days_at_1",
                        "m1_rank",
                        "m1_dv",
                        "m1_receptor",
                        "m1_day",
                        "m1_year",
                        "m2a_dv",
                        "m2a_receptor",
                        "m2a_day",
                        "m2a_year",
                        "m2a_days_at_threshold",
                        "m2a_days_at_1",
                        "m2b_dv",
                        "m2b_receptor",
                        "m2b_day1",
                        "m2b_year1",
                        "m2b_day2",
                        "m2b_year2",
                        "report",
                        "page",
                        "stamp_call",
                        "stamp_files"};
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    const nlohmann::ordered_json& row = rows[i];
    std::vector<std::string> got;
    for (const auto& item : row.items()) got.push_back(item.key());
    EXPECT_EQ(got, std::vector<std::string>(std::begin(keys), std::end(keys)));
    EXPECT_EQ(row["directory"], dirs[i].name);
    EXPECT_EQ(row["period"], "all");  // without --by-year, each run's row is the whole run
  }
  // The two normal ends with QA tables and without, and the small run with its warning.
  for (const std::size_t i : {0U, 1U, 2U}) {
    EXPECT_EQ(rows[i]["status"], 0);
    EXPECT_EQ(rows[i]["message"], "");
    expect_row_matches_report(rows[i], top.path());
  }
  EXPECT_EQ(rows[0]["name"], "EXAMPLE");
  EXPECT_EQ(rows[0]["species"], "ALL");
  EXPECT_EQ(rows[0]["threshold"], 0.5);
  EXPECT_EQ(rows[0]["report"], "qa/EXAMPLE_dv_report_ALL.txt");
  EXPECT_EQ(rows[1]["species"], "SO4");
  EXPECT_EQ(rows[1]["threshold"], 0.02);
  EXPECT_EQ(rows[2]["warnings"], 2);  // the invalid character and the closing total
  EXPECT_EQ(rows[0]["warnings"], 0);
  // The warning lines as standard error shows them, without "dv98: ".
  EXPECT_EQ(rows[0]["warning_lines"], nlohmann::ordered_json::array());
  const std::vector<std::string> lines = rows[2]["warning_lines"].get<std::vector<std::string>>();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].rfind("warning: with blank/deciview24.dat: ", 0), 0U) << lines[0];
  EXPECT_EQ(lines[1], "1 invalid character in numeric fields read as 0");
  for (const std::string& l : lines)
    EXPECT_NE(r.err.find("dv98: " + l + "\n"), std::string::npos) << l;
  // The stop and the missing input: how each ended, no results.
  // A stop's message is its reason line on standard error, which names the file.
  EXPECT_EQ(rows[3]["status"], 1);
  EXPECT_EQ(rows[3]["message"].get<std::string>().rfind(
                "stop/nephel_options.txt: the species read is 'xx'", 0),
            0U);
  for (const std::size_t i : {3U, 4U}) {
    EXPECT_NE(r.err.find("dv98: " + rows[i]["message"].get<std::string>() + "\n"),
              std::string::npos)
        << i;
  }
  EXPECT_EQ(rows[4]["status"], 2);
  EXPECT_EQ(rows[4]["message"].get<std::string>().rfind("no input/deciview24.dat: ", 0), 0U);
  for (const std::size_t i : {3U, 4U}) {
    for (const char* key : {"days", "max_dv", "m1_dv", "m2a_dv", "m2b_dv", "m2b_year2"}) {
      EXPECT_TRUE(rows[i][key].is_null()) << i << " " << key;
    }
  }
  // The same study as CSV: the same values, read back by Python's csv module.
  if (on_path("python3")) {
    RunDir again;
    lay_out(again, dirs);
    std::vector<std::string> csv_call = {"--summary", "study.csv", "-j", "2"};
    csv_call.insert(csv_call.end(), args.begin(), args.end());
    ASSERT_EQ(again.run(csv_call).status, 2);
    const auto [rc, json_text] = run_shell(
        "python3 -c 'import csv, json, sys; print(json.dumps(list(csv.DictReader(open(sys.argv[1], "
        "newline=\"\")))))' '" +
        again.path() + "/study.csv'");
    ASSERT_EQ(rc, 0);
    const nlohmann::ordered_json csv_rows = nlohmann::ordered_json::parse(json_text);
    ASSERT_EQ(csv_rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      for (const char* key : keys) {
        const nlohmann::ordered_json& j = rows[i][key];
        const std::string c = csv_rows[i][key].get<std::string>();
        if (j.is_null()) {
          EXPECT_EQ(c, "") << key;
        } else if (j.is_string()) {
          EXPECT_EQ(c, j.get<std::string>()) << key;
        } else if (j.is_array()) {
          std::string joined;
          for (const auto& l : j) {
            if (!joined.empty()) joined += '\n';
            joined += l.get<std::string>();
          }
          // The file stamps hold the times the two calls' runs wrote their files.
          EXPECT_EQ(masked_times(c), masked_times(joined)) << key;
        } else {
          // Numbers in both forms read back as the same double.
          EXPECT_EQ(std::stod(c), j.get<double>()) << key;
        }
      }
    }
  }
}

// Where the kernel shows a process asleep ("do_wait" while it waits for a child), "" when it
// cannot be read.
std::string wait_channel(pid_t pid) {
  try {
    return read_file("/proc/" + std::to_string(pid) + "/wchan");
  } catch (const std::runtime_error&) {
    return "";
  }
}

// A dv98 started in a process group of its own; killed with its runs unless waited for.
struct Started {
  pid_t pid = -1;
  bool waited = false;
  ~Started() {
    if (pid > 0 && !waited) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// With one run at a time, a directory's run starts only once the run before it has ended. The
// first directory's input is a FIFO, so its run waits until the test writes it. Once dv98
// itself waits for its runs (all it could start is started), it has one child, and the second
// directory holds only its inputs. Then the FIFO gets its bytes, and both runs end, the second
// with the files of its single run.
TEST(Study, OneRunAtATimeStartsTheNextOnlyOnceTheFirstHasEnded) {
  if (!std::filesystem::exists("/proc/self/stat")) {
    GTEST_SKIP() << "no /proc here to see dv98's runs";
  }
  const Dir second = study_dirs()[2];
  const Dir first{"fifo", {{"nephel_options.txt", "ALL\n0.5\nn\n"}}};
  RunDir top;
  lay_out(top, {first, second});
  const std::string fifo = top.path() + "/fifo/deciview24.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  RunDir logs;
  const std::string out_path = logs.path() + "/out";
  const std::string err_path = logs.path() + "/err";
  const std::string bin = dv98_binary();
  Started dv98;
  dv98.pid = ::fork();
  ASSERT_GE(dv98.pid, 0);
  if (dv98.pid == 0) {
    ::setpgid(0, 0);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::chdir(top.path().c_str()) != 0) ::_exit(126);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execl(bin.c_str(), bin.c_str(), "-j", "1", "fifo", second.name.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // dv98 waits for a child only once it has started every run -j 1 lets it start: in
  // waitpid, or in sigtimedwait for the signal of a child's end (or of an interruption).
  const auto waiting = [](const std::string& c) {
    return c.rfind("do_wait", 0) == 0 || c.rfind("do_sigtimedwait", 0) == 0;
  };
  std::string channel;
  for (int tries = 0; tries < 1000 && !waiting(channel); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    channel = wait_channel(dv98.pid);
  }
  if (channel.empty() || channel == "0") {
    GTEST_SKIP() << "the kernel does not show where dv98 waits";
  }
  ASSERT_TRUE(waiting(channel)) << channel;
  // The FIFO's run waits for its input: the second run has not started, nor ended.
  EXPECT_EQ(children_of(dv98.pid).size(), 1U);
  EXPECT_EQ(files_of(top.path() + "/" + second.name), second.inputs);

  // Each time the FIFO's run opens it for reading, it gets the bytes of an input, until dv98
  // ends. A run may also open it only to look at what it is and close it at once: a write it
  // then meets without a reader fails (EPIPE, with SIGPIPE ignored here), and the bytes go to
  // its next opening.
  const std::string input = second.inputs.at("deciview24.dat");
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
  int st = 0;
  pid_t done = 0;
  for (int tries = 0; tries < 3000 && done == 0; ++tries) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      EXPECT_EQ(::fcntl(fd, F_SETFL, 0), 0);
      const ssize_t wrote = ::write(fd, input.data(), input.size());
      if (wrote >= 0 || errno != EPIPE) {
        EXPECT_EQ(wrote, static_cast<ssize_t>(input.size()));
      }
      ::close(fd);
    }
    done = ::waitpid(dv98.pid, &st, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::sigaction(SIGPIPE, &before, nullptr);
  ASSERT_EQ(done, dv98.pid) << "dv98 did not end";
  dv98.waited = true;
  ASSERT_TRUE(WIFEXITED(st));
  const Single alone = single_run(second);
  const std::string out = read_file(out_path);
  const std::string tail = "==> " + second.name + " <==\n" + alone.run.out;
  EXPECT_EQ(out.rfind("==> fifo <==\n", 0), 0U) << out;
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(files_of(top.path() + "/" + second.name), alone.run.files);
}

// A run that dies by a signal stands among good ones: its row says so, the others are
// whole. The run's input is a FIFO nobody writes to, so the run waits until it is killed.
TEST(Study, ARunThatDiesStandsAmongGoodOnes) {
  if (!std::filesystem::exists("/proc/self/stat")) {
    GTEST_SKIP() << "no /proc here to find the run that waits";
  }
  std::vector<Dir> dirs = {
      study_dirs()[2], {"dies", {{"nephel_options.txt", "ALL\n0.5\nn\n"}}}, study_dirs()[1]};
  RunDir top;
  lay_out(top, dirs);
  ASSERT_EQ(::mkfifo((top.path() + "/dies/deciview24.dat").c_str(), 0644), 0);
  int out_pipe[2];
  int err_pipe[2];
  ASSERT_EQ(::pipe(out_pipe), 0);
  ASSERT_EQ(::pipe(err_pipe), 0);
  const std::string bin = dv98_binary();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    if (::chdir(top.path().c_str()) != 0) ::_exit(126);
    ::execl(bin.c_str(), bin.c_str(), "--summary", "s.json", "-j", "1", dirs[0].name.c_str(),
            "dies", dirs[2].name.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // With one run at a time, the waiting run is the only child once the first has ended.
  const std::string first_report = top.path() + "/" + dirs[0].name + "/SMALL_dv_report_ALL.txt";
  bool killed = false;
  for (int tries = 0; tries < 1000 && !killed; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!std::filesystem::exists(first_report)) continue;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
      const std::string stat_path = e.path().string() + "/stat";
      std::string stat;
      try {
        stat = read_file(stat_path);
      } catch (const std::runtime_error&) {
        continue;
      }
      const std::size_t close = stat.rfind(')');
      int ppid = 0;
      if (close == std::string::npos ||
          std::sscanf(stat.c_str() + close + 2, "%*c %d", &ppid) != 1 || ppid != pid) {
        continue;
      }
      // The child waiting on the FIFO: its state is S (sleeping), after the first run ended.
      const pid_t child = std::stoi(e.path().filename().string());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      killed = ::kill(child, SIGKILL) == 0;
      break;
    }
  }
  ASSERT_TRUE(killed);
  char buf[4096];
  std::string out;
  std::string err;
  for (ssize_t n; (n = ::read(out_pipe[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  for (ssize_t n; (n = ::read(err_pipe[0], buf, sizeof buf)) > 0;)
    err.append(buf, static_cast<std::size_t>(n));
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 2);
  const Single a = single_run(dirs[0]);
  const Single c = single_run(dirs[2]);
  // The dead run's block holds what it had written out: nothing, its console lines being
  // still in its buffer.
  EXPECT_EQ(out, "==> " + dirs[0].name + " <==\n" + a.run.out + "==> dies <==\n==> " +
                     dirs[2].name + " <==\n" + c.run.out);
  EXPECT_EQ(err, a.err_in_study + "dv98: 'dies': the run ended by signal 9 (Killed)\n" +
                     c.err_in_study +
                     "dv98: 3 runs: 2 ended normally, 1 failed (status 2); wrote s.json\n");
  EXPECT_EQ(files_of(top.path() + "/" + dirs[2].name), c.run.files);
  const nlohmann::ordered_json rows =
      nlohmann::ordered_json::parse(read_file(top.path() + "/s.json"));
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[1]["status"], 2);
  EXPECT_EQ(rows[1]["message"], "'dies': the run ended by signal 9 (Killed)");
  EXPECT_TRUE(rows[1]["m1_dv"].is_null());
  EXPECT_EQ(rows[2]["status"], 0);
}

}  // namespace
}  // namespace dv98::test

namespace dv98::test {
namespace {

// A summary's species is the code, whatever spelling the options file gave; the file names
// keep the spelling read.
TEST(Study, TheSummarysSpeciesIsTheCode) {
  struct Case {
    std::string spelling;  // the options file's first line
    std::string code;
    std::string part;  // the file names' species part
  };
  const std::vector<Case> cases = {
      {"All", "ALL", "All"}, {"ALL", "ALL", "ALL"}, {"ec", "EC", "ec"},   {"EC ", "EC", "EC"},
      {"oc ", "OC", "oc"},   {"pmf", "PMF", "pmf"}, {"NO3", "NO3", "NO3"}};
  const std::string small = study_dirs()[2].inputs.at("deciview24.dat");
  RunDir top;
  std::vector<std::string> call = {"--summary", "s.json"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string d = "d";
    d += std::to_string(i);
    top.write(d + "/nephel_options.txt", cases[i].spelling + "\n1.0\nn\n");
    top.write(d + "/deciview24.dat", small);
    call.push_back(d);
  }
  const RunResult r = top.run(call);
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::ordered_json rows = nlohmann::ordered_json::parse(r.files.at("s.json"));
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].spelling);
    EXPECT_EQ(rows[i]["species"], cases[i].code);
    std::string report = "d";
    report += std::to_string(i);
    report += "/SMALL_dv_report_";
    report += cases[i].part;
    report += ".txt";
    EXPECT_EQ(rows[i]["report"], report);
    EXPECT_TRUE(std::filesystem::exists(top.path() + "/" + report));
  }
}

}  // namespace
}  // namespace dv98::test

namespace dv98::test {
namespace {

// Several summaries from one call: each file holds what a call with it alone writes, whatever
// the case of its ending; one file under two names is refused before any run.
TEST(Study, SummariesTogetherAreEachTheSummaryAlone) {
  const std::vector<Dir> dirs = study_dirs();
  std::vector<std::string> names;
  for (const Dir& d : dirs) names.push_back(d.name);
  const std::vector<std::string> summaries = {"out/s.CSV", "s.json", "out/page.Html"};
  auto call_with = [&](const std::vector<std::string>& files) {
    std::vector<std::string> call = {"--html", "-j", "2"};
    for (const std::string& f : files) {
      call.push_back("--summary");
      call.push_back(f);
    }
    call.insert(call.end(), names.begin(), names.end());
    return call;
  };
  RunDir together;
  lay_out(together, dirs);
  std::filesystem::create_directory(together.path() + "/out");
  const RunResult all = together.run(call_with(summaries));
  ASSERT_EQ(all.status, 2);
  for (const std::string& s : summaries) {
    SCOPED_TRACE(s);
    RunDir alone;
    lay_out(alone, dirs);
    std::filesystem::create_directory(alone.path() + "/out");
    const RunResult one = alone.run(call_with({s}));
    EXPECT_EQ(one.status, all.status);
    EXPECT_EQ(one.out, all.out);
    // The same standard error but for the closing line, which names the files written.
    const std::string counts =
        "dv98: 5 runs: 3 ended normally, 1 stopped (status 1), 1 failed "
        "(status 2); wrote ";
    EXPECT_EQ(one.err.substr(0, one.err.rfind("dv98: ")) + counts + s + "\n", one.err);
    EXPECT_EQ(one.err.substr(0, one.err.rfind("dv98: ")),
              all.err.substr(0, all.err.rfind("dv98: ")));
    const std::string text = read_file(alone.path() + "/" + s);
    EXPECT_EQ(masked_times(read_file(together.path() + "/" + s)), masked_times(text));
    EXPECT_GT(text.size(), 100U);
  }
  EXPECT_EQ(all.err.substr(all.err.rfind("dv98: ")),
            "dv98: 5 runs: 3 ended normally, 1 stopped (status 1), 1 failed (status 2); wrote "
            "out/s.CSV, s.json, out/page.Html\n");
  EXPECT_EQ(read_file(together.path() + "/out/s.CSV").rfind("directory,", 0), 0U);
  EXPECT_EQ(read_file(together.path() + "/s.json").rfind("[\n  {", 0), 0U);
  EXPECT_EQ(read_file(together.path() + "/out/page.Html").rfind("<!DOCTYPE html>", 0), 0U);

  // The same file through a link to its directory.
  RunDir linked;
  lay_out(linked, dirs);
  std::filesystem::create_directory(linked.path() + "/out");
  std::filesystem::create_directory_symlink("out", linked.path() + "/link");
  const RunResult refused = linked.run(call_with({"out/s.csv", "link/s.csv"}));
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "dv98: summary files 'out/s.csv' and 'link/s.csv' are the same file\n");
  EXPECT_EQ(files_of(linked.path() + "/qa").size(), 2U);  // no run started
}

}  // namespace
}  // namespace dv98::test
