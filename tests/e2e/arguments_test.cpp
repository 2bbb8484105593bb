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
      {{"-x"}, 2, "", "dv98: unknown argument '-x' (try dv98 --help)\n"},
      {{"help"}, 2, "", "dv98: unknown argument 'help' (try dv98 --help)\n"},
      {{"--html", "x"}, 2, "", "dv98: too many arguments (try dv98 --help)\n"},
      {{"--help", "--version"}, 2, "", "dv98: too many arguments (try dv98 --help)\n"},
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
