// Command-line arguments: dv98 takes none for a run; --help and --version answer on standard
// output with status 0; anything else is refused with status 2 before any file is opened, so
// the working directory (here with valid inputs) is left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_dir.h"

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
      {{"--jobs=2"}, 2, "", "dv98: unknown option '--jobs=2' (try dv98 --help)\n"},
      // Control bytes and DEL are shown as \xHH, so that the message line stays plain text.
      {{"-\x7f"}, 2, "", "dv98: unknown option '-\\x7F' (try dv98 --help)\n"},
      {{"-\x1b[1m"}, 2, "", "dv98: unknown option '-\\x1B[1m' (try dv98 --help)\n"},
      {{"--help", "--version"}, 2, "",
       "dv98: --help takes no other argument (try dv98 --help)\n"},
      {{"--version", "x"}, 2, "", "dv98: --version takes no other argument (try dv98 --help)\n"},
      {{"--html", "--html"}, 2, "", "dv98: option --html given twice (try dv98 --help)\n"},
      {{"-j", "2", "--jobs", "3", "a"}, 2, "",
       "dv98: option --jobs given twice (try dv98 --help)\n"},
      {{"--jobs", "0", "a"}, 2, "",
       "dv98: --jobs needs a whole number of runs of at least 1, not '0'\n"},
      {{"-j", "two", "a"}, 2, "", "dv98: -j needs a whole number of runs of at least 1, not 'two'\n"},
      {{"-j", "2x", "a"}, 2, "", "dv98: -j needs a whole number of runs of at least 1, not '2x'\n"},
      {{"a", "-j"}, 2, "", "dv98: -j needs a number of runs (try dv98 --help)\n"},
      {{"--summary", "s.txt", "a"}, 2, "",
       "dv98: summary file 's.txt' has an unknown ending: use .csv, .json or .html\n"},
      {{"a", "--summary"}, 2, "", "dv98: --summary needs a file name (try dv98 --help)\n"},
      {{"--summary", "s.csv", "--summary", "t.csv", "a"}, 2, "",
       "dv98: option --summary given twice (try dv98 --help)\n"},
      // One directory in two spellings.
      {{"a", "./a/"}, 2, "", "dv98: run directory './a/' given twice\n"},
  };
  const std::string options = "ALL\r\n0.5\r\ny\r\n";
  const std::string input = "RUN1.DAT\nt1\nt2\nt3\n     1\n"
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

TEST(E2eArguments, HelpNamesTheFilesAndTheStatuses) {
  RunDir dir;
  const RunResult r = dir.run({"--help"});
  ASSERT_EQ(r.status, 0);
  for (const char* word : {"nephel_options.txt", "deciview24.dat", "--html", "--version", "0 ", "1 ",
                           "2 "}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace dv98::test
