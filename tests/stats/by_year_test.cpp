// Method 1 year by year against the Method 1 daily file: its rows grouped by their year, each
// group ranked by the literal insertion sort and read at the rank the percentile rule gives
// for the group's day count.
#include "stats/by_year.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "output/out_file.h"
#include "output/method1_file.h"
#include "reference/insertion_sort.h"
#include "stats/methods.h"
#include "stats/sources.h"
#include "support/input_text.h"
#include "support/record_text.h"
#include "support/run_dir.h"
#include "support/tables_from_records.h"

namespace dv98 {
namespace {

struct FileRow {
  int year;
  int day;
  int recpt;
  double value;
};

// The rows of a Method 1 daily file: I4, 1X, I5, 1X, I8, 1X, F10.3, 1X, F10.3, 4X, F10.6,
// after its heading line.
std::vector<FileRow> method1_rows(const std::string& text) {
  std::vector<FileRow> rows;
  std::size_t at = text.find('\n') + 1;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    rows.push_back({std::stoi(line.substr(0, 4)), std::stoi(line.substr(5, 5)),
                    std::stoi(line.substr(11, 8)), std::stod(line.substr(46, 10))});
    at = end + 1;
  }
  return rows;
}

// One year of the file's rows: n = days - trunc(0.98f * days) in 32-bit reals, the rows ranked
// by the insertion sort (row index carried along), and the n-th of them.
struct Expected {
  int year;
  int days;
  int jnth;
  FileRow at;
  int ge_thr;
  int ge_1;
};

std::vector<Expected> expected_by_year(const std::vector<FileRow>& rows, double threshold) {
  std::vector<int> years;
  std::map<int, std::vector<std::size_t>> of_year;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (of_year.find(rows[i].year) == of_year.end()) years.push_back(rows[i].year);
    of_year[rows[i].year].push_back(i);
  }
  std::vector<Expected> out;
  for (const int y : years) {
    const std::vector<std::size_t>& idx = of_year[y];
    const int n = static_cast<int>(idx.size());
    std::vector<double> key(static_cast<std::size_t>(n) + 1);
    reference::IntArray row(key.size()), unused_i(key.size());
    reference::RealArray unused_r(key.size());
    Expected e{y, n, n - static_cast<int>(0.98F * static_cast<float>(n)), {}, 0, 0};
    for (int k = 1; k <= n; ++k) {
      const FileRow& r = rows[idx[static_cast<std::size_t>(k - 1)]];
      key[static_cast<std::size_t>(k)] = r.value;
      row[static_cast<std::size_t>(k)] = static_cast<std::int64_t>(idx[static_cast<std::size_t>(k - 1)]);
      e.ge_thr += r.value >= threshold ? 1 : 0;
      e.ge_1 += r.value >= 1.0 ? 1 : 0;
    }
    reference::insertion_sort(key, n, row, unused_i, unused_i, unused_r, unused_r);
    e.at = rows[static_cast<std::size_t>(row[static_cast<std::size_t>(e.jnth)])];
    out.push_back(e);
  }
  return out;
}

// Receptors 1..4 over the days of `years` (year, day count), all receptors of a day together;
// values in steps of 0.1 so that many daily maxima tie.
std::string input_text(const std::vector<std::pair<int, int>>& years, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s = "BYYEAR\n t1\n t2\n t3\n     4\n";
  for (const auto& [year, days] : years) {
    for (int d = 1; d <= days; ++d) {
      for (int r = 1; r <= 4; ++r) {
        const double v = static_cast<double>(gen() % 25) / 10.0;
        std::array<double, kValueColumns> values;
        values.fill(v / 8);
        values[0] = v;
        s += test::record_text(year, d, r, 1.0 * r, 2.0 * r, values) + '\n';
      }
    }
  }
  return s;
}

TEST(Method1ByYear, EqualsTheDailyFileGroupedByYear) {
  struct Case {
    std::vector<std::pair<int, int>> years;
    double threshold;
  };
  const std::vector<Case> cases = {
      {{{2001, 365}, {2002, 365}, {2003, 366}}, 0.5},  // three whole years
      {{{2004, 366}, {2005, 40}}, 1.7},                  // a short last year
      {{{1999, 1}, {2000, 70}, {1999, 5}}, 0.0},         // a year met again later, one of one day
      {{{2010, 120}}, 2.0},                              // one year: the whole-run result
  };
  std::uint32_t seed = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.years.front().first) + " threshold " + std::to_string(c.threshold));
    const std::string text = input_text(c.years, seed++);
    LoadPlan plan;
    plan.analysed = 1;
    InputFile in = test::read_input_text(text, "deciview24.dat", plan);
    CellValues values(in.tables, std::move(in.analysed_values), 1);
    const PercentileRank rank = percentile_rank(in.tables.mdays);
    const Method1 m1 = compute_method1(values, rank, c.threshold);

    test::RunDir dir;
    const std::string path = dir.path() + "/m1.txt";
    OutFile f;
    f.open(path);
    write_method1_heading(f);
    write_method1_rows(f, in.tables, m1);
    f.close();
    const std::vector<Expected> want = expected_by_year(method1_rows(test::read_file(path)),
                                                        c.threshold);

    const std::vector<YearRow> got = method1_by_year(m1, in.tables, c.threshold);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("year " + std::to_string(want[i].year));
      EXPECT_EQ(got[i].year, want[i].year);
      EXPECT_EQ(got[i].days, want[i].days);
      EXPECT_EQ(got[i].jnth, want[i].jnth);
      EXPECT_EQ(got[i].value, want[i].at.value);
      EXPECT_EQ(got[i].recpt, want[i].at.recpt);
      EXPECT_EQ(got[i].day, want[i].at.day);
      EXPECT_EQ(got[i].ndays_ge_thr, want[i].ge_thr);
      EXPECT_EQ(got[i].ndays_ge_1, want[i].ge_1);
    }
    if (got.size() == 1) {
      EXPECT_EQ(got[0].value, m1.dv98_m1);
      EXPECT_EQ(got[0].recpt, m1.irecpt98_m1);
      EXPECT_EQ(got[0].day, m1.iday98_m1);
      EXPECT_EQ(got[0].ndays_ge_thr, m1.ndays_max_ge_thr);
      EXPECT_EQ(got[0].ndays_ge_1, m1.ndays_max_ge_1);
    }
  }
}

}  // namespace
}  // namespace dv98
