// A part of a study (`--part K/N`): the call runs only the K-th of N contiguous parts of the
// runs it names, and its summaries hold those runs' rows, as the call over every run writes
// them; a part without runs writes summaries without rows and ends with status 0. A part that
// cannot be read is refused before any run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_dir.h"
#include "support/stamp_times.h"

namespace dv98::test {
namespace {

const std::string kOptions = "ALL\n0.5\nn\n";

// A run's input of one receptor over two years, its values from `v`.
std::string input_of(int v) {
  std::string s = "RUN1.DAT\nt1\nt2\nt3\n     1\n";
  for (const int year : {2016, 2017}) {
    for (int day = 1; day <= 3; ++day) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "%4d%6d%11d%11.3f%10.3f%14.6f%10.6f%10.6f%10.6f%10.6f%10.6f%10.6f\n", year, day,
                    1, 300.0, 4000.0, 0.1 * ((v * 7 + day * 3 + year) % 11), 0.0, 0.0, 0.0, 0.0,
                    0.0, 0.0);
      s += line;
    }
  }
  return s;
}

// The lines of a CSV text without quoted line breaks, each with its CR LF.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    out.push_back(text.substr(at, end + 2 - at));
    at = end + 2;
  }
  return out;
}

const std::vector<std::string> kDirs = {"r1", "r2", "r3", "r4", "r5"};

void lay_out(const RunDir& top) {
  std::string sheet = "area,directory\r\n";
  for (std::size_t i = 0; i < kDirs.size(); ++i) {
    top.write(kDirs[i] + "/nephel_options.txt", kOptions);
    top.write(kDirs[i] + "/deciview24.dat", input_of(static_cast<int>(i)));
    sheet += "area " + std::to_string(i + 1) + "," + kDirs[i] + "\r\n";
  }
  top.write("sheet.csv", sheet);
}

// The rows of the whole call of the runs from `first` to `last` (0-based, half open): a run's
// row and its year rows start with its directory.
std::string rows_of(const std::vector<std::string>& whole, std::size_t first, std::size_t last) {
  std::string out;
  for (std::size_t i = 1; i < whole.size(); ++i) {
    for (std::size_t r = first; r < last; ++r) {
      if (whole[i].rfind(kDirs[r] + ",", 0) == 0) out += whole[i];
    }
  }
  return out;
}

TEST(E2ePart, EachPartHoldsItsRunsRowsAsTheWholeCallWritesThem) {
  RunDir top;
  lay_out(top);
  const RunResult whole = top.run({"--by-year", "--study", "sheet.csv", "--summary", "all.csv"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::vector<std::string> whole_rows = lines_of(whole.files.at("all.csv"));
  ASSERT_EQ(whole_rows.size(), 1U + 5U * 3U);
  const std::string& header = whole_rows[0];

  struct Part {
    int n;
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // each K's, from the rule
  };
  const std::vector<Part> parts = {
      {1, {{0, 5}}},
      {3, {{0, 1}, {1, 3}, {3, 5}}},
      {7, {{0, 0}, {0, 1}, {1, 2}, {2, 2}, {2, 3}, {3, 4}, {4, 5}}},
  };
  for (const Part& p : parts) {
    for (int k = 1; k <= p.n; ++k) {
      const std::string part = std::to_string(k) + "/" + std::to_string(p.n);
      SCOPED_TRACE("--part " + part);
      // The run directories' files are written again by each part that runs them.
      const RunResult r = top.run({"--by-year", "--study", "sheet.csv", "--part", part, "--summary",
                                   "p.csv", "--summary", "p.json"});
      const auto [first, last] = p.runs[static_cast<std::size_t>(k - 1)];
      EXPECT_EQ(r.status, 0) << r.err;
      // A part of more than one run ends with the study's closing line.
      const int n_runs = last - first;
      EXPECT_EQ(r.err, n_runs > 1 ? "dv98: " + std::to_string(n_runs) +
                                        " runs: " + std::to_string(n_runs) +
                                        " ended normally; wrote p.csv, p.json\n"
                                  : "");
      // The file stamps hold the times each call's runs wrote their files.
      EXPECT_EQ(masked_times(r.files.at("p.csv")),
                masked_times(header + rows_of(whole_rows, first, last)));
      if (first == last) {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.files.at("p.json"), "[]\n");
      }
    }
  }

  // DIR arguments are cut alike, and a part of one run shows that run's console.
  const RunResult alone = top.run({"--part", "2/3", "--summary", "d.csv", "r1", "r2", "r3"});
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(alone.out.find("==>"), std::string::npos);
  const std::vector<std::string> rows = lines_of(alone.files.at("d.csv"));
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[1].rfind("r2,all,0,", 0), 0U);
}

TEST(E2ePart, RefusedBeforeAnyRun) {
  struct Case {
    std::vector<std::string> part;  // the --part arguments
    std::string err;
  };
  const std::string malformed = "dv98: --part needs K/N, two whole numbers (the K-th of N parts), ";
  const std::vector<Case> cases = {
      {{"--part", "1"}, malformed + "not '1'\n"},
      {{"--part", "x/3"}, malformed + "not 'x/3'\n"},
      {{"--part", "1/x"}, malformed + "not '1/x'\n"},
      {{"--part", "1.0/3"}, malformed + "not '1.0/3'\n"},
      {{"--part", "-1/3"}, malformed + "not '-1/3'\n"},
      {{"--part", "+1/3"}, malformed + "not '+1/3'\n"},
      {{"--part", " 1/3"}, malformed + "not ' 1/3'\n"},
      {{"--part", "1/3/4"}, malformed + "not '1/3/4'\n"},
      {{"--part", "/3"}, malformed + "not '/3'\n"},
      {{"--part", "99999999999/3"}, malformed + "not '99999999999/3'\n"},
      {{"--part="}, malformed + "not ''\n"},
      {{"--part", "0/3"}, "dv98: --part '0/3': K counts the parts from 1\n"},
      {{"--part", "4/3"}, "dv98: --part '4/3': K is above N, the number of parts\n"},
      {{"--part", "1/0"}, "dv98: --part '1/0': K is above N, the number of parts\n"},
      {{"--part", "1/2", "--part", "2/2"}, "dv98: option --part given twice (try dv98 --help)\n"},
      {{"--part"}, "dv98: --part needs K/N (try dv98 --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part.back());
    RunDir top;
    lay_out(top);
    std::vector<std::string> args = {"--study", "sheet.csv", "--summary", "out.csv"};
    args.insert(args.end(), c.part.begin(), c.part.end());
    const RunResult r = top.run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.files.count("out.csv"), 0U);
    for (const std::string& d : kDirs) {  // no run
      std::size_t n = 0;
      for ([[maybe_unused]] const auto& e :
           std::filesystem::directory_iterator(top.path() + "/" + d))
        ++n;
      EXPECT_EQ(n, 2U) << d;
    }
  }
}

}  // namespace
}  // namespace dv98::test
