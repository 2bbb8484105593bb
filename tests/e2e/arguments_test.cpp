// Command-line arguments: dv98 takes none for a run; --help and --version answer on standard
// output with status 0; anything else is refused with status 2 before any file is opened, so
// the working directory (here with valid inputs) is left as it was.
#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_dir.h"
#include "support/stamp_times.h"

namespace dv98::test {
namespace {

TEST(E2eArguments, HelpVersionAndRefusedArguments) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_starts;  // the start of standard output ("" for none at all)
    std::string err;         // standard error, exactly
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "usage: dv98", ""},
      {{"--version"}, 0, "dv98 ", ""},
      {{"-x"}, 2, "", "dv98: unknown option '-x' (try dv98 --help)\n"},
      {{"--jobs=0", "a"},
       2,
       "",
       "dv98: --jobs needs a whole number of runs of at least 1, not '0'\n"},
      {{"-j0", "a"}, 2, "", "dv98: -j needs a whole number of runs of at least 1, not '0'\n"},
      {{"--jobs=", "a"},
       2,
       "",
       "dv98: --jobs needs a whole number of runs of at least 1, not ''\n"},
      {{"-h", "a"}, 2, "", "dv98: -h takes no other argument (try dv98 --help)\n"},
      {{"--h"}, 2, "", "dv98: option '--h' is ambiguous (try dv98 --help)\n"},
      {{"--html=yes", "a"}, 2, "", "dv98: option '--html' takes no value (try dv98 --help)\n"},
      {{"--htm", "--html", "a"}, 2, "", "dv98: option --html given twice (try dv98 --help)\n"},
      {{"--by-year", "--by-year", "a"},
       2,
       "",
       "dv98: option --by-year given twice (try dv98 --help)\n"},
      {{"-t", "0", "a"},
       2,
       "",
       "dv98: -t needs a whole number of threads of at least 1, not '0'\n"},
      {{"--threads=x", "a"},
       2,
       "",
       "dv98: --threads needs a whole number of threads of at least 1, not 'x'\n"},
      {{"a", "--threads"}, 2, "", "dv98: --threads needs a number of threads (try dv98 --help)\n"},
      {{"-t2", "--threads", "3", "a"},
       2,
       "",
       "dv98: option --threads given twice (try dv98 --help)\n"},
      {{"a", "--study"}, 2, "", "dv98: --study needs a sheet file name (try dv98 --help)\n"},
      {{"--study=s.csv", "--study", "t.csv"},
       2,
       "",
       "dv98: option --study given twice (try dv98 --help)\n"},
      {{"--study=s.csv", "a"},
       2,
       "",
       "dv98: 's.csv': a sample sheet names the run directories; give no DIR with --study (here "
       "'a')\n"},
      {{"--summary=s.txt", "a"},
       2,
       "",
       "dv98: summary file 's.txt' has an unknown ending: use .csv, .json or .html\n"},
      // A summary file is given once, whatever its spelling.
      {{"--summary", "s.csv", "--summary=./s.csv", "a"},
       2,
       "",
       "dv98: summary file './s.csv' given twice\n"},
      {{"--summary", "a/s.CSV", "--summary", "a//s.CSV", "a"},
       2,
       "",
       "dv98: summary file 'a//s.CSV' given twice\n"},
      // After "--" every argument is a directory.
      {{"--", "a", "--", "./a"}, 2, "", "dv98: run directory './a' given twice\n"},
      // Control bytes and DEL are shown as \xHH, so that the message line stays plain text.
      {{"-\x7f"}, 2, "", "dv98: unknown option '-\\x7F' (try dv98 --help)\n"},
      {{"-\x1b[1m"}, 2, "", "dv98: unknown option '-\\x1B[1m' (try dv98 --help)\n"},
      {{"--help", "--version"}, 2, "", "dv98: --help takes no other argument (try dv98 --help)\n"},
      {{"--version", "x"}, 2, "", "dv98: --version takes no other argument (try dv98 --help)\n"},
      {{"--html", "--html"}, 2, "", "dv98: option --html given twice (try dv98 --help)\n"},
      {{"-j", "2", "--jobs", "3", "a"},
       2,
       "",
       "dv98: option --jobs given twice (try dv98 --help)\n"},
      {{"--jobs", "0", "a"},
       2,
       "",
       "dv98: --jobs needs a whole number of runs of at least 1, not '0'\n"},
      {{"-j", "two", "a"},
       2,
       "",
       "dv98: -j needs a whole number of runs of at least 1, not 'two'\n"},
      {{"-j", "2x", "a"}, 2, "", "dv98: -j needs a whole number of runs of at least 1, not '2x'\n"},
      {{"a", "-j"}, 2, "", "dv98: -j needs a number of runs (try dv98 --help)\n"},
      {{"--summary", "s.txt", "a"},
       2,
       "",
       "dv98: summary file 's.txt' has an unknown ending: use .csv, .json or .html\n"},
      {{"a", "--summary"}, 2, "", "dv98: --summary needs a file name (try dv98 --help)\n"},
      // A count above the largest taken, or too large to read, names the largest.
      {{"--threads", "100000", "a"},
       2,
       "",
       "dv98: --threads needs a whole number of threads of at most 4096; '100000' is too "
       "large\n"},
      {{"-t4097", "a"},
       2,
       "",
       "dv98: -t needs a whole number of threads of at most 4096; '4097' is too large\n"},
      {{"-j", "99999999999999999999", "a"},
       2,
       "",
       "dv98: -j needs a whole number of runs of at most 4096; '99999999999999999999' is too "
       "large\n"},
      {{"--jobs=4097", "a"},
       2,
       "",
       "dv98: --jobs needs a whole number of runs of at most 4096; '4097' is too large\n"},
      {{"-j", "-99999999999999999999", "a"},
       2,
       "",
       "dv98: -j needs a whole number of runs of at least 1, not '-99999999999999999999'\n"},
      // Year rows go only into a summary.
      {{"--by-year", "a"},
       2,
       "",
       "dv98: --by-year adds year rows to a summary: give it with --summary FILE (try dv98 "
       "--help)\n"},
      // One directory in two spellings.
      {{"a", "./a/"}, 2, "", "dv98: run directory './a/' given twice\n"},
  };
  const std::string options = "ALL\r\n0.5\r\ny\r\n";
  const std::string input =
      "RUN1.DAT\nt1\nt2\nt3\n     1\n"
      "2016     1          1    300.000  4000.000      0.100000  0.100000"
      "  0.000000  0.000000  0.000000  0.000000  0.000000\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    RunDir dir;
    dir.write("nephel_options.txt", options);
    dir.write("deciview24.dat", input);
    dir.write("a/keep", "");  // a directory: the refusals come before any run starts
    const RunResult r = dir.run(c.args);
    EXPECT_EQ(r.status, c.status);
    if (c.out_starts.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.out.rfind(c.out_starts, 0), 0U) << r.out;
      EXPECT_EQ(r.out.back(), '\n');
    }
    EXPECT_EQ(r.err, c.err);
    expect_files(r, {{"nephel_options.txt", options}, {"deciview24.dat", input}});
  }
}

// The usual forms of getopt_long act as the forms written out: each row's call gives the
// status, console and files of its written-out twin.
TEST(E2eArguments, ShortAndJoinedFormsActAsTheLongOnes) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> same_as;
  };
  const std::vector<Case> cases = {
      {{"-h"}, {"--help"}},
      {{"--jobs=1", "d1", "d2"}, {"--jobs", "1", "d1", "d2"}},
      {{"-j1", "d1", "d2"}, {"-j", "1", "d1", "d2"}},
      {{"--jo=1", "d1", "d2"}, {"--jobs", "1", "d1", "d2"}},  // an abbreviation naming one option
      {{"d1", "-j", "1", "d2"}, {"-j", "1", "d1", "d2"}},     // options among the directories
      {{"--summary=s.csv", "d1"}, {"--summary", "s.csv", "d1"}},
      {{"--summary=s.json", "--summary=s.csv", "d1"},
       {"--summary", "s.json", "--summary", "s.csv", "d1"}},
      {{"-t2", "d1"}, {"--threads", "2", "d1"}},
      {{"--threads=2", "d1"}, {"-t", "2", "d1"}},
      {{"--html", "--", "-d"}, {"--html", "./-d"}},
      {{"--by", "--summary", "s.csv", "d1"}, {"--by-year", "--summary", "s.csv", "d1"}},
      {{"-j4096", "-t4096", "d1"}, {"--jobs", "4096", "--threads", "4096", "d1"}},
  };
  const std::string options = "ALL\r\n0.5\r\nn\r\n";
  const std::string input =
      "RUN1.DAT\nt1\nt2\nt3\n     1\n"
      "2016     1          1    300.000  4000.000      0.100000  0.100000"
      "  0.000000  0.000000  0.000000  0.000000  0.000000\n";
  auto all_files = [](const RunDir& d) {
    Files f;
    for (const auto& e : std::filesystem::recursive_directory_iterator(d.path())) {
      if (e.is_regular_file()) {
        // The summaries' file stamps hold the times the twins' runs wrote their files.
        f[std::filesystem::relative(e.path(), d.path()).string()] =
            masked_times(read_file(e.path().string()));
      }
    }
    return f;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    RunResult r[2];
    Files files[2];
    for (int k = 0; k < 2; ++k) {
      RunDir dir;
      for (const char* d : {"d1/", "d2/", "-d/"}) {
        dir.write(std::string(d) + "nephel_options.txt", options);
        dir.write(std::string(d) + "deciview24.dat", input);
        // The page names the input's time of change: the same in both twins' directories.
        const utimbuf stamp{1700000000, 1700000000};  // 2023-11-14 22:13:20 UTC
        ASSERT_EQ(::utime((dir.path() + "/" + d + "deciview24.dat").c_str(), &stamp), 0);
      }
      r[k] = dir.run(k == 0 ? c.args : c.same_as);
      files[k] = all_files(dir);
    }
    EXPECT_EQ(r[0].status, r[1].status);
    EXPECT_EQ(r[0].out, r[1].out);
    EXPECT_EQ(r[0].err, r[1].err);
    EXPECT_EQ(files[0], files[1]);
    if (c.same_as.front() != "--help") {
      EXPECT_GT(files[0].size(), 6U);  // the runs wrote their files
    }
  }
}

TEST(E2eArguments, HelpNamesTheFilesAndTheStatuses) {
  RunDir dir;
  const RunResult r = dir.run({"--help"});
  ASSERT_EQ(r.status, 0);
  for (const char* word :
       {"nephel_options.txt", "deciview24.dat", "--html", "--version", "--help", "-h,", "--jobs",
        "-j N", "--threads", "-t N", "--summary", "--study", "--by-year", "--", "0 ", "1 ", "2 "}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace dv98::test
