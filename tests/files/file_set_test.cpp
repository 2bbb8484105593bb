// The output file set is one table: the files a run leaves are exactly those the table
// names for its answer and page, at every thread count, each whole (a file that the opening,
// closing or putting in place missed would be missing, empty or left under its temporary
// name). The names are written out here by hand.
#include "files/file_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/record_text.h"
#include "support/run_dir.h"

namespace dv98::test {
namespace {

TEST(FileSet, TheTableNamesEveryFileARunLeaves) {
  std::string input = "FT.DAT\nT1\nT2\nT3\n     3\n";
  for (int d = 1; d <= 40; ++d) {
    for (int r = 1; r <= 3; ++r) {
      input += record_1990(d, r, "0." + std::to_string(100000 + (d * 37 + r * 11) % 900000));
    }
  }
  const std::vector<std::string> always = {"FT_Method1_1st-High_so4.txt", "FT_dv_report_so4.txt"};
  const std::vector<std::string> qa = {"FT_dv_unranked_so4.txt", "FT_dv_ranked_so4.txt",
                                       "FT_dv_top37_so4.txt",    "FT_Method2a_nth-High_so4.txt",
                                       "FT_dv_98th_so4.txt",     "FT_Method2a_1st-High_so4.txt"};
  for (const char* answer : {"y", "n"}) {
    for (const bool page : {false, true}) {
      std::vector<std::string> want = always;
      if (answer[0] == 'y') want.insert(want.end(), qa.begin(), qa.end());
      if (page) want.emplace_back("FT_dv_view_so4.html");
      std::vector<std::string> table =
          file_set_names("FT.DAT", *species_of("so4"), answer[0] == 'y', page);
      std::sort(want.begin(), want.end());
      std::sort(table.begin(), table.end());
      EXPECT_EQ(table, want);
      std::optional<RunResult> first;
      for (const std::string threads : {"1", "2", "3", "7"}) {
        SCOPED_TRACE(std::string("answer ") + answer + (page ? ", page" : "") + ", threads " +
                     threads);
        RunDir dir;
        dir.write("deciview24.dat", input);
        dir.write("nephel_options.txt", std::string("so4\n0.5\n") + answer + "\n");
        // The page shows the input's time: every run sees the same one.
        set_mtime(dir.path() + "/deciview24.dat", 946684800LL * 1000000000LL);
        std::vector<std::string> args = {"--threads", threads};
        if (page) args.emplace_back("--html");
        const RunResult r = dir.run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> left;
        for (const auto& [name, bytes] : r.files) {
          if (name == "deciview24.dat" || name == "nephel_options.txt") continue;
          left.push_back(name);
          EXPECT_FALSE(bytes.empty()) << name;
        }
        EXPECT_EQ(left, want);
        if (first) {
          expect_files(r, first->files);
        } else {
          first = r;
        }
      }
    }
  }
}

}  // namespace
}  // namespace dv98::test
