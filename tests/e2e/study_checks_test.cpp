// What a study refuses before any run, and how it ends: a summary that cannot be created, a
// run directory that is not there, a summary that is one of a run's files; a run that the
// limits leave no room to start fails alone; the closing line counts the runs; names with
// control characters are shown escaped.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_dir.h"
#include "support/two_day_run.h"

namespace dv98::test {
namespace {

void lay_out(const RunDir& top, const std::vector<std::string>& dirs) {
  for (const std::string& d : dirs) {
    top.write(d + "/nephel_options.txt", kTwoDayOptions);
    top.write(d + "/deciview24.dat", kTwoDayInput);
  }
}

// Every regular file under the directory, by its path there, with its bytes.
Files tree_of(const std::string& top) {
  Files f;
  for (const auto& e : std::filesystem::recursive_directory_iterator(top)) {
    if (e.is_regular_file() && !e.is_symlink()) {
      f[std::filesystem::relative(e.path(), top).string()] = read_file(e.path().string());
    }
  }
  return f;
}

struct Refusal {
  const char* label;
  std::vector<std::string> args;
  std::string err;  // standard error, exactly; "<top>" stands for the directory dv98 starts in
  // Made before the call, in the working directory.
  void (*prepare)(const RunDir& top) = nullptr;
};

// Each is refused with one line and status 2 before any run starts and before anything is
// written: every file there keeps its bytes, and no file is added.
TEST(StudyChecks, SureFailuresAreRefusedBeforeAnyRun) {
  const std::vector<Refusal> cases = {
      {"summary in a directory that is not there",
       {"--summary", "nodir/x.csv", "a", "b"},
       "dv98: cannot create the summary file 'nodir/x.csv': its directory 'nodir' does not "
       "exist\n"},
      {"summary in a file, not a directory",
       {"--summary", "keep.csv", "--summary", "a/deciview24.dat/x.json", "a", "b"},
       "dv98: cannot create the summary file 'a/deciview24.dat/x.json': its directory "
       "'a/deciview24.dat' is not a directory\n"},
      {"summary named like a directory",
       {"--summary", "keep.csv", "--summary", "out.html", "a", "b"},
       "dv98: cannot create the summary file 'out.html': it is a directory\n",
       [](const RunDir& top) { std::filesystem::create_directory(top.path() + "/out.html"); }},
      {"one run directory not there",
       {"--summary", "keep.csv", "a", "nowhere", "b"},
       "dv98: run directory 'nowhere' does not exist; paths are taken from the directory dv98 "
       "starts in, '<top>'\n"},
      {"three not there or not directories",
       {"a", "runs/x", "a/deciview24.dat", "b", "y"},
       "dv98: run directory 'runs/x' does not exist (and 2 others that do not exist or are not "
       "directories); paths are taken from the directory dv98 starts in, '<top>'\n"},
      {"a file, not a directory",
       {"--summary", "keep.csv", "a/nephel_options.txt", "b"},
       "dv98: run directory 'a/nephel_options.txt' is not a directory; paths are taken from "
       "the directory dv98 starts in, '<top>'\n"},
      {"a control character in a missing directory's name",
       {"a", "x\ty"},
       "dv98: run directory 'x\\x09y' does not exist; paths are taken from the directory dv98 "
       "starts in, '<top>'\n"},
      // A summary over a file of a run: the same file through a link, a hard link, or a name
      // under which a run writes its results, there already or not yet.
      {"a symbolic link to an input",
       {"--summary", "link.csv", "a", "b"},
       "dv98: summary file 'link.csv' is 'a/deciview24.dat', the input of the run in 'a'; give "
       "the summary another name\n",
       [](const RunDir& top) {
         std::filesystem::create_symlink("a/deciview24.dat", top.path() + "/link.csv");
       }},
      {"a hard link to an options file",
       {"--summary", "keep.csv", "--summary", "opts.json", "a", "b"},
       "dv98: summary file 'opts.json' is 'b/nephel_options.txt', the options file of the run "
       "in 'b'; give the summary another name\n",
       [](const RunDir& top) {
         std::filesystem::create_hard_link(top.path() + "/b/nephel_options.txt",
                                           top.path() + "/opts.json");
       }},
      {"a run's page, not there yet",
       {"--html", "--summary", "a/RUN1_dv_view_ALL.html", "a", "b"},
       "dv98: summary file 'a/RUN1_dv_view_ALL.html' is 'a/RUN1_dv_view_ALL.html', a name the "
       "run in 'a' writes its results under; give the summary another name\n"},
      {"a run's page through another name of its directory",
       {"--html", "--summary", "./b//X_dv_view_SO4.html", "a", "b"},
       "dv98: summary file './b//X_dv_view_SO4.html' is 'b/X_dv_view_SO4.html', a name the run "
       "in 'b' writes its results under; give the summary another name\n"},
      {"a name of a run's temporary, which the next run there removes",
       {"--summary", "a/.dv98-partial.77.x.json", "a", "b"},
       "dv98: summary file 'a/.dv98-partial.77.x.json' is 'a/.dv98-partial.77.x.json', a name "
       "the run in 'a' writes its results under; give the summary another name\n"},
      {"a link that leads to where a run's page will be",
       {"--html", "--summary", "page.html", "a", "b"},
       "dv98: summary file 'page.html' is 'a/RUN1_dv_view_ALL.html', a name the run in 'a' "
       "writes its results under; give the summary another name\n",
       [](const RunDir& top) {
         std::filesystem::create_symlink("a/RUN1_dv_view_ALL.html", top.path() + "/page.html");
       }},
      {"a hard link to an earlier run's page",
       {"--summary", "old.html", "a", "b"},
       "dv98: summary file 'old.html' is 'a/OLD_dv_view_ALL.html', a result of the run in 'a'; "
       "give the summary another name\n",
       [](const RunDir& top) {
         top.write("a/OLD_dv_view_ALL.html", "<!DOCTYPE html>\n");
         std::filesystem::create_hard_link(top.path() + "/a/OLD_dv_view_ALL.html",
                                           top.path() + "/old.html");
       }},
      {"the working directory's run: a link to its input",
       {"--summary", "in.csv"},
       "dv98: summary file 'in.csv' is './deciview24.dat', the input of the run in '.'; give the "
       "summary another name\n",
       [](const RunDir& top) {
         top.write("nephel_options.txt", kTwoDayOptions);
         top.write("deciview24.dat", kTwoDayInput);
         std::filesystem::create_symlink("deciview24.dat", top.path() + "/in.csv");
       }},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.label);
    RunDir top;
    lay_out(top, {"a", "b"});
    top.write("keep.csv", "an earlier summary\n");
    if (c.prepare != nullptr) c.prepare(top);
    const Files before = tree_of(top.path());
    std::string err = c.err;
    if (const std::size_t at = err.find("<top>"); at != std::string::npos) {
      err.replace(at, 5, std::filesystem::canonical(top.path()).string());
    }
    const RunResult r = top.run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(tree_of(top.path()), before);
  }
}

// A directory that cannot be written in: refused the same way (run as a user whom the
// directory's permissions stop, as root may write anywhere).
TEST(StudyChecks, ASummaryInADirectoryThatCannotBeWrittenIn) {
  RunDir top;
  lay_out(top, {"a", "b"});
  std::filesystem::create_directory(top.path() + "/ro");
  ASSERT_EQ(::chmod((top.path() + "/ro").c_str(), 0555), 0);
  const RunResult r = top.run_unprivileged({"--summary", "ro/s.csv", "a", "b"});
  ::chmod((top.path() + "/ro").c_str(), 0755);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "dv98: cannot create the summary file 'ro/s.csv': its directory 'ro' cannot be "
            "written in: Permission denied\n");
  EXPECT_FALSE(std::filesystem::exists(top.path() + "/a/RUN1_dv_report_ALL.txt"));
}

// The closing line: the counts that are not 0, and the summary files written, in quotes where
// a name does not read plainly.
TEST(StudyChecks, TheClosingLineCountsTheRunsAndNamesTheSummaries) {
  RunDir top;
  lay_out(top, {"a", "b", "c"});
  top.write("stop/nephel_options.txt", "xx\n0.5\nn\n");
  top.write("stop/deciview24.dat", kTwoDayInput);
  std::filesystem::create_directory(top.path() + "/fails");
  top.write("fails/nephel_options.txt", kTwoDayOptions);
  std::filesystem::create_directory(top.path() + "/out dir");
  const RunResult r = top.run(
      {"--summary", "s.csv", "--summary", "out dir/s, all.json", "a", "stop", "b", "fails", "c"});
  EXPECT_EQ(r.status, 2);
  const std::string last = r.err.substr(r.err.rfind("dv98: "));
  EXPECT_EQ(last,
            "dv98: 5 runs: 3 ended normally, 1 stopped (status 1), 1 failed (status 2); wrote "
            "s.csv, 'out dir/s, all.json'\n");
  const RunResult plain = top.run({"a", "b"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "dv98: 2 runs: 2 ended normally\n");
  // A study of one run has none: its console is the run's own.
  EXPECT_EQ(top.run({"a"}).err, "");
  EXPECT_EQ(top.run({"--summary", "one.csv", "a"}).err, "");
}

// A run directory's name with control characters: its block's line and the study's messages
// show them as \xNN, so that each stays one line.
TEST(StudyChecks, ControlCharactersInADirectorysNameAreShownEscaped) {
  RunDir top;
  lay_out(top, {"tab\there"});
  std::filesystem::create_directory(top.path() + "/cr\rno input");
  const RunResult r = top.run({"--summary", "s.json", "tab\there", "cr\rno input"});
  EXPECT_EQ(r.status, 1);  // the missing options file is a stop
  EXPECT_NE(r.out.find("==> tab\\x09here <==\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("==> cr\\x0Dno input <==\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\t'), std::string::npos);
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  EXPECT_EQ(r.err.find('\t'), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
  // The summary keeps the name as it is.
  const nlohmann::ordered_json rows = nlohmann::ordered_json::parse(r.files.at("s.json"));
  EXPECT_EQ(rows[0]["directory"], "tab\there");
}

// With few open files allowed, a run that the study cannot start (no file left for its
// console) fails alone: its row says why and asks for a smaller -j; the others run, later
// ones as the running ones end, and every console and the summary stand.
TEST(StudyChecks, ARunThatCannotBeStartedFailsAloneAndTheSummaryIsWritten) {
  const std::vector<std::string> dirs = {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8"};
  RunDir alone;
  alone.write("nephel_options.txt", kTwoDayOptions);
  alone.write("deciview24.dat", kTwoDayInput);
  const RunResult single = alone.run();
  ASSERT_EQ(single.status, 0);
  RunDir top;
  lay_out(top, dirs);
  std::vector<std::string> call = {"-j", "8", "--summary", "s.json"};
  call.insert(call.end(), dirs.begin(), dirs.end());
  const RunResult r = top.run(call, [] {
    const rlimit few{16, 16};
    ::setrlimit(RLIMIT_NOFILE, &few);
  });
  EXPECT_EQ(r.status, 2) << r.err;
  ASSERT_EQ(r.files.count("s.json"), 1U) << r.err;
  const nlohmann::ordered_json rows = nlohmann::ordered_json::parse(r.files.at("s.json"));
  ASSERT_EQ(rows.size(), dirs.size());
  std::size_t unstarted = 0;
  std::string expected_out;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    SCOPED_TRACE(dirs[i]);
    const nlohmann::ordered_json& row = rows[i];
    EXPECT_EQ(row["directory"], dirs[i]);
    expected_out += "==> " + dirs[i] + " <==\n";
    if (row["status"] == 0) {
      expected_out += single.out;
      EXPECT_EQ(read_file(top.path() + "/" + dirs[i] + "/RUN1_dv_report_ALL.txt"),
                single.files.at("RUN1_dv_report_ALL.txt"));
      continue;
    }
    ++unstarted;
    EXPECT_EQ(row["status"], 2);
    const std::string message = row["message"].get<std::string>();
    const std::string head = "'" + dirs[i] +
                             "': the run could not be started: no file for its "
                             "output: Too many open files; ";
    EXPECT_EQ(message.rfind(head, 0), 0U) << message;
    EXPECT_NE(message.find("fewer than 8 runs at once: give a smaller -j"), std::string::npos)
        << message;
    EXPECT_NE(r.err.find("dv98: " + message + "\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(top.path() + "/" + dirs[i] + "/RUN1_dv_report_ALL.txt"));
  }
  EXPECT_GE(unstarted, 1U);
  EXPECT_LT(unstarted, dirs.size() - 2);  // the runs after it started as others ended
  EXPECT_EQ(r.out, expected_out);
  EXPECT_EQ(r.err.substr(r.err.rfind("dv98: ")),
            "dv98: 8 runs: " + std::to_string(dirs.size() - unstarted) + " ended normally, " +
                std::to_string(unstarted) + " failed (status 2); wrote s.json\n");
}

}  // namespace
}  // namespace dv98::test
