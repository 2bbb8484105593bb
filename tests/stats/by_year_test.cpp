// The year results: each year's equal those of a run on the input cut to that year, written
// as a file and read by the loading; and, for inputs whose receptors share their dates, each
// year's Method 1 equals the Method 1 daily file's rows of that year ranked by the literal
// insertion sort and read at the rank the percentile rule gives for their day count.
#include "stats/by_year.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/method1_file.h"
#include "files/out_file.h"
#include "reference/insertion_sort.h"
#include "stats/day_rows.h"
#include "stats/methods.h"
#include "stats/run_results.h"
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
      row[static_cast<std::size_t>(k)] =
          static_cast<std::int64_t>(idx[static_cast<std::size_t>(k - 1)]);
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

// A year is partial when its results cover fewer days than its calendar year has: 366 in
// the Gregorian leap years (every fourth, but not the centuries other than every fourth).
TEST(ResultsByYear, PartialYearsHaveFewerDaysThanTheirCalendarYear) {
  struct Case {
    std::int32_t year;
    std::int64_t days;
    bool partial;
  };
  for (const Case& c : std::vector<Case>{{2021, 365, false},
                                         {2021, 364, true},
                                         {2021, 183, true},
                                         {2020, 366, false},
                                         {2020, 365, true},
                                         {1900, 365, false},
                                         {2000, 365, true},
                                         {2000, 366, false},
                                         {2100, 365, false},
                                         {2019, 400, false}}) {
    YearResults y;
    y.year = c.year;
    y.results.mdays = c.days;
    EXPECT_EQ(partial_year(y), c.partial) << c.year << " with " << c.days << " days";
  }
}

TEST(ResultsByYear, Method1EqualsTheDailyFileGroupedByYear) {
  struct Case {
    std::vector<std::pair<int, int>> years;
    double threshold;
  };
  const std::vector<Case> cases = {
      {{{2001, 365}, {2002, 365}, {2003, 366}}, 0.5},  // three whole years
      {{{2004, 366}, {2005, 40}}, 1.7},                // a short last year
      {{{1999, 1}, {2000, 70}, {1999, 5}}, 0.0},       // a year met again later, one of one day
      {{{2010, 120}}, 2.0},                            // one year: the whole-run result
  };
  std::uint32_t seed = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.years.front().first) + " threshold " +
                 std::to_string(c.threshold));
    const std::string text = input_text(c.years, seed++);
    LoadPlan plan;
    plan.columns = 1U;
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
    std::vector<Expected> want = expected_by_year(method1_rows(test::read_file(path)), c.threshold);
    std::stable_sort(want.begin(), want.end(),
                     [](const Expected& a, const Expected& b) { return a.year < b.year; });

    const std::vector<YearResults> got = results_by_year(in.tables, values, 1, c.threshold);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("year " + std::to_string(want[i].year));
      const RunResults& r = got[i].results;
      EXPECT_EQ(got[i].year, want[i].year);
      EXPECT_EQ(r.mdays, want[i].days);
      EXPECT_EQ(r.jnth, want[i].jnth);
      EXPECT_EQ(r.dv98_m1, want[i].at.value);
      EXPECT_EQ(r.irecpt98_m1, want[i].at.recpt);
      EXPECT_EQ(r.iday98_m1, want[i].at.day);
      EXPECT_EQ(r.iyear98_m1, want[i].year);
      EXPECT_EQ(r.ndays_max_ge_thr, want[i].ge_thr);
      EXPECT_EQ(r.ndays_max_ge_1, want[i].ge_1);
    }
    if (got.size() == 1) {
      EXPECT_EQ(got[0].results.dv98_m1, m1.dv98_m1);
      EXPECT_EQ(got[0].results.irecpt98_m1, m1.irecpt98_m1);
      EXPECT_EQ(got[0].results.iday98_m1, m1.iday98_m1);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Each year's results against a run on the cut file.

struct Rec {
  int year;
  int day;
  int recpt;
  double value;
  const char* total = nullptr;  // the total's field text, where it is not the value's
  bool blank = false;           // a blank line instead (it reads as receptor 0)
};

constexpr const char* kHeader = "CUTS.DAT\r\n t1\r\n t2\r\n t3\r\n";

std::string record_line(const Rec& r) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "%4d%6d   %8d %10.3f%10.3f     ", r.year, r.day, r.recpt,
                1.0 * r.recpt, r.day % 3 == 0 ? 2.0 : 2.5);  // receptors that move
  std::string s = buf;
  for (int k = 0; k < 7; ++k) {
    if (k == 0 && r.total != nullptr) {
      s += r.total;
      continue;
    }
    // Column k holds value * (k + 1) / 4, so that the analysed column shows in the results.
    std::snprintf(buf, sizeof buf, "%10.6f", r.value * (k + 1) / 4);
    s += buf;
  }
  return s + "\r\n";
}

std::string file_text(std::int32_t nrecpt, const std::vector<Rec>& recs) {
  char count[16];
  std::snprintf(count, sizeof count, "%6d\r\n", nrecpt);
  std::string s = std::string(kHeader) + count;
  for (const Rec& r : recs) s += r.blank ? "\r\n" : record_line(r);
  return s;
}

// A run's numbers from an input text: the loading as the run does it (the single pass where it
// takes the file, the analysed values day row by day row where it can), then the run's steps.
RunResults run_on(const std::string& text, int ispec, double threshold) {
  DayRowStats rows(threshold);
  const LoadPlan plan = LoadPlan::day_rows(ispec, rows);
  InputFile in = test::read_input_text(text, "deciview24.dat", plan, true);
  const std::unique_ptr<AnalysedValues> values = analysed_values(in, rows, ispec);
  const Tables& t = in.tables;
  const PercentileRank rank = percentile_rank(t.mdays);
  const Method1 m1 = compute_method1(*values, rank, threshold);
  const Ranking ranking = values->rank(statistics_depth(rank), 1);
  const Method2b m2b = compute_method2b(t, ranking);
  const Method2a m2a = compute_method2a(*values, ranking, rank, threshold);
  return run_results(t, rank, m1, m2a, m2b);
}

void expect_same(const RunResults& got, const RunResults& want) {
#define DV98_SAME(field) EXPECT_EQ(got.field, want.field) << #field
  DV98_SAME(mdays);
  DV98_SAME(maxrecpt);
  DV98_SAME(dvmax);
  DV98_SAME(ndays_max_ge_thr);
  DV98_SAME(ndays_max_ge_1);
  DV98_SAME(jnth);
  DV98_SAME(dv98_m1);
  DV98_SAME(irecpt98_m1);
  DV98_SAME(iday98_m1);
  DV98_SAME(iyear98_m1);
  DV98_SAME(dv98_m2a);
  DV98_SAME(irecpt98_m2a);
  DV98_SAME(iday98_m2a);
  DV98_SAME(iyear98_m2a);
  DV98_SAME(ndays_ge_thr_m2a);
  DV98_SAME(ndays_ge_1_m2a);
  DV98_SAME(dv98_m2b);
  DV98_SAME(irecpt98_m2b);
  DV98_SAME(iday98hi_m2b);
  DV98_SAME(iyear98hi_m2b);
  DV98_SAME(iday98lo_m2b);
  DV98_SAME(iyear98lo_m2b);
#undef DV98_SAME
}

// Records of receptors `numbers` over the days of `years` (year, day count): all receptors of a
// day together, or every day of a receptor together; values in steps of 0.1, so that many tie.
std::vector<Rec> grid(const std::vector<std::pair<int, int>>& years,
                      const std::vector<int>& numbers, bool day_major, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<Rec> recs;
  if (day_major) {
    for (const auto& [year, days] : years) {
      for (int d = 1; d <= days; ++d) {
        for (const int r : numbers)
          recs.push_back({year, d, r, static_cast<double>(gen() % 25) / 10});
      }
    }
  } else {
    for (const int r : numbers) {
      for (const auto& [year, days] : years) {
        for (int d = 1; d <= days; ++d)
          recs.push_back({year, d, r, static_cast<double>(gen() % 25) / 10});
      }
    }
  }
  return recs;
}

TEST(ResultsByYear, EachYearEqualsARunOnTheCutFile) {
  struct Case {
    std::string what;
    std::int32_t nrecpt;
    std::vector<Rec> recs;
    int ispec;
    double threshold;
    bool usual = false;  // the single pass takes it, day row by day row
  };
  std::vector<Case> cases;
  // The usual file: day after day, receptors 1..4 in turn, three years (the last of one day).
  cases.push_back({"regular, day-major", 4,
                   grid({{2001, 60}, {2002, 45}, {2003, 1}}, {1, 2, 3, 4}, true, 1), 1, 1.0, true});
  // The same kind of file with a year met again later, analysing NO3, all values equal.
  {
    std::vector<Rec> recs = grid({{1999, 3}, {2000, 70}, {1999, 4}}, {1, 2, 3}, true, 5);
    for (Rec& r : recs) r.value = 0.5;
    cases.push_back({"regular, a year met again", 3, recs, 3, 0.25, true});
  }
  // The same kind of records, every day of a receptor together, analysing SO4.
  cases.push_back(
      {"receptor-major", 3, grid({{2001, 50}, {2002, 30}}, {1, 2, 3}, false, 2), 2, 0.3});
  {
    // Receptors 2, 5 and 7 of 8; receptor 7 misses the last 10 days of 2002 and receptor 5 has
    // 4 more days of 2003 than the others (more records than the whole run's mdays); records of
    // receptors 0 and 9, a blank line, a total of -0.0 and one in another form.
    std::vector<Rec> recs = grid({{2001, 40}, {2002, 35}}, {2, 5, 7}, true, 3);
    recs.erase(
        std::remove_if(recs.begin(), recs.end(),
                       [](const Rec& r) { return r.recpt == 7 && r.year == 2002 && r.day > 25; }),
        recs.end());
    for (int d = 1; d <= 4; ++d) recs.push_back({2003, d, 5, 0.1 * d});
    recs.insert(recs.begin() + 7, {2001, 3, 9, 5.0});
    recs.insert(recs.begin() + 30, {2002, 1, 0, 5.0});
    recs.push_back({0, 0, 0, 0.0, nullptr, true});
    recs[12].total = " -0.000000";
    recs[40].total = "   2.5E-01";
    cases.push_back({"irregular", 8, recs, 1, 0.5});
  }
  {
    // Receptor 2's dates run a day behind receptor 1's, so that at one day position the two
    // receptors are in different years; equal values everywhere (ties at every rank).
    std::vector<Rec> recs;
    for (int i = 0; i < 40; ++i) {
      recs.push_back({i < 30 ? 2010 : 2011, i < 30 ? i + 1 : i - 29, 1, 0.7});
      recs.push_back({i < 31 ? 2010 : 2011, i < 31 ? i + 1 : i - 30, 2, 0.7});
    }
    cases.push_back({"out of step, all equal", 2, recs, 1, 0.7});
  }
  {
    // The usual kind of file, but 2001 has 800 day rows, its dates met twice or three times:
    // more rows than its calendar days, whose ranks go deeper than a year's. The single pass
    // leaves it to the other passes, which give the values by cell.
    std::vector<Rec> recs;
    std::mt19937 gen(11);
    for (int i = 0; i < 805; ++i) {
      const bool late = i >= 800;
      for (int r = 1; r <= 2; ++r) {
        recs.push_back({late ? 2002 : 2001, late ? i - 799 : 1 + i % 365, r,
                        static_cast<double>(gen() % 400) / 100});
      }
    }
    cases.push_back({"regular, a year of more rows than days", 2, recs, 1, 0.5});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = file_text(c.nrecpt, c.recs);
    // The years of the records in range, ascending, and each year's cut file.
    std::map<int, std::string> cut;
    for (const Rec& r : c.recs) {
      if (r.recpt < 1 || r.recpt > c.nrecpt) continue;
      std::string& file = cut[r.year];
      if (file.empty()) file = file_text(c.nrecpt, {});
      file += record_line(r);
    }
    // The run's loading in each of its plans: as a run that wants its years (the usual file's
    // day rows gathered year by year, any other file's values by cell with the analysed column
    // where a receptor has more records than the cells), the same in two passes, every column
    // (answer y), and the values by cell alone, which hold every record's value only where no
    // receptor has more records than the cells.
    struct Plan {
      const char* what;
      unsigned columns;
      bool every_record;
      bool one_pass;
      unsigned threads = 1;  // of the day rows, which then come in batches of 3 rows
    };
    for (const Plan& plan :
         {Plan{"as a run that wants its years", 0U, true, true},
          Plan{"the same on 3 threads", 0U, true, true, 3}, Plan{"in two passes", 0U, true, false},
          Plan{"every column", Tables::kAllColumns, false, false},
          Plan{"values by cell", 0U, false, false}}) {
      SCOPED_TRACE(plan.what);
      DayRowStats rows(c.threshold, true, plan.threads, plan.threads > 1 ? 3 : 0);
      LoadPlan load = plan.one_pass ? LoadPlan::day_rows(c.ispec, rows, plan.threads)
                                    : LoadPlan::tables(plan.columns, c.ispec, plan.threads);
      load.every_record = plan.every_record;
      InputFile in = test::read_input_text(text, "deciview24.dat", load, plan.one_pass);
      EXPECT_EQ(in.rows_given, plan.one_pass && c.usual);
      const Tables& t = in.tables;
      bool beyond = false;
      for (std::int32_t p = 0; p < t.maxrecpt; ++p) beyond = beyond || t.count(p) > t.mdays;
      const std::unique_ptr<AnalysedValues> values = analysed_values(in, rows, c.ispec);
      if (!plan.every_record && plan.columns == 0 && beyond) {
        EXPECT_THROW(results_by_year(t, *values, c.ispec, c.threshold), std::logic_error);
        continue;
      }
      // On one thread and on several, the years then at once.
      for (const unsigned threads : {1U, 4U}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const std::vector<YearResults> got =
            results_by_year(t, *values, c.ispec, c.threshold, threads);
        ASSERT_EQ(got.size(), cut.size());
        std::size_t i = 0;
        for (const auto& [year, file] : cut) {
          SCOPED_TRACE("year " + std::to_string(year));
          EXPECT_EQ(got[i].year, year);
          expect_same(got[i].results, run_on(file, c.ispec, c.threshold));
          ++i;
        }
      }
    }
  }
}

TEST(ResultsByYear, DayRowsNotGatheredByYearAreRefused) {
  // The single pass with no column kept hands the values over day row by day row: unless the
  // rows were also gathered year by year, no record's value is left to cut by year.
  const std::string text = file_text(2, grid({{2001, 5}}, {1, 2}, true, 4));
  DayRowStats rows(0.5);
  LoadPlan plan = LoadPlan::day_rows(1, rows);
  plan.every_record = true;
  InputFile in = test::read_input_text(text, "deciview24.dat", plan, true);
  ASSERT_TRUE(in.rows_given);
  const std::unique_ptr<AnalysedValues> values = analysed_values(in, rows, 1);
  EXPECT_THROW(results_by_year(in.tables, *values, 1, 0.5), std::logic_error);
}

}  // namespace
}  // namespace dv98

namespace dv98 {
namespace {

// The years at once on several threads, each seeing its cut: the same results as on one, and
// every year's cut seen once (the threads tests run this under ThreadSanitizer).
TEST(ResultsByYearThreads, YearsAtOnceGiveTheResultsOfOne) {
  for (const bool usual : {true, false}) {
    SCOPED_TRACE(usual ? "day rows" : "values by cell");
    std::vector<Rec> recs =
        grid({{2001, 20}, {2002, 30}, {2003, 10}, {2004, 25}, {2005, 5}}, {1, 2, 3}, usual, 7);
    const std::string text = file_text(3, recs);
    DayRowStats rows(0.5, true, 1);
    const LoadPlan load =
        usual ? LoadPlan::day_rows(1, rows, 1) : LoadPlan::tables(Tables::kAllColumns, 1, 1);
    InputFile in = test::read_input_text(text, "deciview24.dat", load, usual);
    const std::unique_ptr<AnalysedValues> values = analysed_values(in, rows, 1);
    const std::vector<YearResults> one = results_by_year(in.tables, *values, 1, 0.5, 1);
    std::map<std::int32_t, int> seen;
    const std::vector<YearResults> many =
        results_by_year(in.tables, *values, 1, 0.5, 8,
                        [&](std::int32_t year, const Tables& cut) { seen[year] += cut.maxrecpt; });
    ASSERT_EQ(many.size(), 5U);
    ASSERT_EQ(one.size(), many.size());
    for (std::size_t k = 0; k < one.size(); ++k) {
      EXPECT_EQ(many[k].year, one[k].year);
      expect_same(many[k].results, one[k].results);
      EXPECT_EQ(seen[one[k].year], 3);
    }
  }
}

}  // namespace
}  // namespace dv98
