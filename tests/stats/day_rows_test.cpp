// The statistics gathered day row by day row must be those the methods give from the values
// by cell: daily maxima and Method 1, the top ranks with their days and values, the Method 2a
// day counts, maximum and location, and Method 2b, on value sets with many ties, all values
// equal, values in order, and values exactly at the threshold and 1.0. And the single pass
// gives a sink the rows of the usual file only.
#include "stats/day_rows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "input/input_file.h"
#include "input/tables.h"
#include "stats/methods.h"
#include "stats/sources.h"
#include "support/input_text.h"
#include "support/record_text.h"
#include "support/tables_from_records.h"

namespace dv98 {
namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Receptors 1..receptors on days 1..days, every receptor with the day's date; value(p, d)
// gives the count of millionths at receptor position p, day position d.
Tables grid(int receptors, int days, const std::function<std::int64_t(int, int)>& value) {
  Records r;
  for (int d = 0; d < days; ++d) {
    for (int p = 0; p < receptors; ++p) {
      r.year.push_back(2016 + d / 365);
      r.day.push_back(1 + d % 365);
      r.recpt.push_back(p + 1);
      r.x.push_back(100.0 + p);
      r.y.push_back(200.0);
      const double v = static_cast<double>(value(p, d)) / 1e6;
      for (auto& column : r.value) column.push_back(v);
    }
  }
  return build_tables(r, receptors);
}

struct Results {
  std::unique_ptr<DayRowStats> rows;       // what the day-row source reads
  std::unique_ptr<AnalysedValues> source;  // what the ranking may view
  Method1 m1;
  Ranking ranking;
  Method2a m2a;
  Method2b m2b;
};

// The statistics, as the run asks its source for them, on `threads` threads; `depth` is the
// ranks to rank (0: those the statistics read).
void run_methods(const Tables& t, const PercentileRank& rank, double threshold, Results& r,
                 unsigned threads, std::int32_t depth) {
  r.m1 = compute_method1(*r.source, rank, threshold, threads);
  r.ranking = r.source->rank(depth == 0 ? statistics_depth(rank) : depth, threads);
  r.m2b = compute_method2b(t, r.ranking);
  r.m2a = compute_method2a(*r.source, r.ranking, rank, threshold, threads);
}

Results from_cells(const Tables& t, const std::vector<double>& sel, const PercentileRank& rank,
                   double threshold, unsigned threads = 1, std::int32_t depth = 0) {
  Results r;
  r.source = std::make_unique<CellValues>(t, sel, 1);
  run_methods(t, rank, threshold, r, threads, depth);
  return r;
}

// The rows take the values' counts of millionths, which the tables hold for these values.
// On several threads the rows are gathered in batches of 7 rows, so that the batches' edges
// fall among the days.
Results from_rows(const Tables& t, const PercentileRank& rank, double threshold,
                  unsigned threads = 1) {
  Results r;
  r.rows = std::make_unique<DayRowStats>(threshold, false, threads, threads > 1 ? 7 : 0);
  r.rows->start(t.maxrecpt, t.mdays);
  const auto md = static_cast<std::size_t>(t.mdays);
  std::vector<std::int32_t> row(static_cast<std::size_t>(t.maxrecpt));
  for (std::size_t d = 0; d < md; ++d) {
    for (std::size_t p = 0; p < row.size(); ++p) {
      row[p] = t.receptor(static_cast<std::int32_t>(p)).code(static_cast<std::int32_t>(d), 1);
    }
    EXPECT_TRUE(r.rows->add_day(d, t.receptor(0).date(static_cast<std::int32_t>(d)).year, row));
  }
  // Nothing by cell from here on.
  r.source = std::make_unique<DayRowValues>(t, *r.rows);
  run_methods(t, rank, threshold, r, threads, 0);
  return r;
}

void expect_same(const Results& a, const Results& b) {
  ASSERT_EQ(a.m1.daily.size(), b.m1.daily.size());
  for (std::size_t d = 0; d < a.m1.daily.size(); ++d) {
    EXPECT_EQ(bits(a.m1.daily[d].value), bits(b.m1.daily[d].value)) << "day " << d;
    EXPECT_EQ(a.m1.daily[d].recpt_pos, b.m1.daily[d].recpt_pos) << "day " << d;
  }
  EXPECT_EQ(bits(a.m1.dv98_m1), bits(b.m1.dv98_m1));
  EXPECT_EQ(a.m1.irecpt98_m1, b.m1.irecpt98_m1);
  EXPECT_EQ(a.m1.iday98_m1, b.m1.iday98_m1);
  EXPECT_EQ(a.m1.day98_m1, b.m1.day98_m1);
  EXPECT_EQ(a.m1.day_order, b.m1.day_order);
  EXPECT_EQ(a.m1.ndays_max_ge_thr, b.m1.ndays_max_ge_thr);
  EXPECT_EQ(a.m1.ndays_max_ge_1, b.m1.ndays_max_ge_1);
  ASSERT_EQ(a.ranking.depth, b.ranking.depth);
  for (std::int32_t p = 0; p < a.ranking.maxrecpt; ++p) {
    for (std::int32_t k = 0; k < a.ranking.depth; ++k) {
      ASSERT_EQ(a.ranking.day_at(p, k), b.ranking.day_at(p, k))
          << "receptor " << p << " rank " << k;
      ASSERT_EQ(bits(a.ranking.value(p, k)), bits(b.ranking.value(p, k)));
    }
  }
  EXPECT_EQ(bits(a.m2a.dv98_m2a), bits(b.m2a.dv98_m2a));
  EXPECT_EQ(bits(a.m2a.dvmax), bits(b.m2a.dvmax));
  EXPECT_EQ(a.m2a.ndays_ge_thr_m2a, b.m2a.ndays_ge_thr_m2a);
  EXPECT_EQ(a.m2a.ndays_ge_1_m2a, b.m2a.ndays_ge_1_m2a);
  EXPECT_EQ(a.m2a.irecpt98_m2a, b.m2a.irecpt98_m2a);
  EXPECT_EQ(a.m2a.iday98_m2a, b.m2a.iday98_m2a);
  EXPECT_EQ(a.m2a.iyear98_m2a, b.m2a.iyear98_m2a);
  EXPECT_EQ(a.m2a.pos98_m2a, b.m2a.pos98_m2a);
  EXPECT_EQ(bits(a.m2b.dv98_m2b), bits(b.m2b.dv98_m2b));
  EXPECT_EQ(a.m2b.irecpt98_m2b, b.m2b.irecpt98_m2b);
  EXPECT_EQ(a.m2b.iday98hi_m2b, b.m2b.iday98hi_m2b);
  EXPECT_EQ(a.m2b.iday98lo_m2b, b.m2b.iday98lo_m2b);
  EXPECT_EQ(a.m2b.pos98_m2b, b.m2b.pos98_m2b);
  for (std::size_t p = 0; p < a.m2b.dv_max98_by_rec.size(); ++p) {
    EXPECT_EQ(bits(a.m2b.dv_max98_by_rec[p]), bits(b.m2b.dv_max98_by_rec[p])) << p;
    EXPECT_EQ(a.m2b.idv_max98_day1s[p], b.m2b.idv_max98_day1s[p]) << p;
    EXPECT_EQ(a.m2b.idv_max98_day2s[p], b.m2b.idv_max98_day2s[p]) << p;
  }
}

void expect_rows_give_cell_results(const Tables& t, double threshold) {
  const std::vector<double> sel = selected_values(t, 1);
  const PercentileRank rank = percentile_rank(t.mdays);
  expect_same(from_cells(t, sel, rank, threshold), from_rows(t, rank, threshold));
}

struct ValueCase {
  const char* what;
  int receptors;
  int days;
  std::function<std::int64_t(int, int)> value;  // millionths
};

// Value sets with many ties, all values equal, values in order, and values exactly at the
// thresholds and 1.0.
std::vector<ValueCase> value_cases() {
  std::mt19937_64 rng(11);
  std::exponential_distribution<double> dv(4.0);
  // Values drawn once per case, so that the function stays deterministic.
  auto drawn = [&](int receptors, int days, auto draw) {
    auto table = std::make_shared<std::vector<std::int64_t>>();
    for (int i = 0; i < receptors * days; ++i) table->push_back(draw());
    return [table, days](int p, int d) { return (*table)[static_cast<std::size_t>(p * days + d)]; };
  };
  return {
      {"random values, three years", 40, 1095,
       drawn(40, 1095, [&] { return static_cast<std::int64_t>(dv(rng) * 1e6); })},
      {"a few levels: ties everywhere", 30, 730,
       drawn(30, 730, [&] { return static_cast<std::int64_t>(rng() % 4) * 250000; })},
      {"every value equal", 12, 365, [](int, int) { return std::int64_t{500000}; }},
      {"values rising day by day", 9, 400, [](int p, int d) { return std::int64_t{d} * 1000 + p; }},
      {"values falling day by day", 9, 400,
       [](int p, int d) { return std::int64_t{4000} * (400 - d) + p; }},
      {"values at the threshold and at 1.0", 25, 366,
       drawn(25, 366, [&] { return std::int64_t{rng() % 2 == 0 ? 500000 : 1000000}; })},
      // t * 10^6 lies just above the integer for these thresholds: the value exactly at t is
      // a count of millionths below the product, and must still count as reaching t.
      {"values at 2.007, 4.03 and 8.3 and next to them", 15, 120,
       drawn(15, 120,
             [&] {
               constexpr std::int64_t kLevels[] = {2007000, 4030000, 8300000, 2006999,
                                                   4029999, 8299999, 2007001, 500000};
               return kLevels[rng() % 8];
             })},
      {"zeros with a few days above", 20, 200,
       drawn(20, 200,
             [&] { return rng() % 10 == 0 ? static_cast<std::int64_t>(rng() % 3000000) : 0; })},
      {"one receptor, one day", 1, 1, [](int, int) { return std::int64_t{700000}; }},
      {"one receptor, 49 days", 1, 49,
       [](int, int d) { return std::int64_t{(d * 37) % 11} * 100000; }},
  };
}

TEST(DayRowStats, GiveWhatTheValuesByCellGive) {
  for (const ValueCase& c : value_cases()) {
    SCOPED_TRACE(c.what);
    const Tables t = grid(c.receptors, c.days, c.value);
    for (const double threshold : {0.5, 0.0, 2.0, -1.0, 0.2500005, 1e30, 2.007, 4.03, 8.3}) {
      SCOPED_TRACE("threshold " + std::to_string(threshold));
      expect_rows_give_cell_results(t, threshold);
    }
  }
}

// The statistics on several threads, from either source, and the full ranking on several
// threads, are those of the single thread, ties and their order included.
TEST(DayRowStats, GiveTheSingleThreadResultsOnSeveralThreads) {
  for (const ValueCase& c : value_cases()) {
    SCOPED_TRACE(c.what);
    const Tables t = grid(c.receptors, c.days, c.value);
    const std::vector<double> sel = selected_values(t, 1);
    const PercentileRank rank = percentile_rank(t.mdays);
    for (const double threshold : {0.5, 2.007, 1e30}) {
      SCOPED_TRACE("threshold " + std::to_string(threshold));
      const Results one = from_cells(t, sel, rank, threshold);
      const Results full_one = from_cells(t, sel, rank, threshold, 1, t.mdays);
      for (const unsigned threads : {2U, 3U, 7U}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        expect_same(one, from_cells(t, sel, rank, threshold, threads));
        expect_same(one, from_rows(t, rank, threshold, threads));
        expect_same(full_one, from_cells(t, sel, rank, threshold, threads, t.mdays));
      }
    }
  }
}

// One record line, columns 1-117, in the plain layout.
std::string record(int day, int recpt, const char* total) {
  char x[16];
  std::snprintf(x, sizeof x, "%.3f", 300.0 + recpt);
  return test::record_text(
      2016, day, recpt, x, "4000.000",
      {total, "0.000100", "0.000100", "0.000100", "0.000100", "0.000100", "0.000100"});
}

TEST(DayRowStats, TheSinglePassGivesTheRowsOfTheUsualFileOnly) {
  struct Case {
    const char* what;
    const char* total_of_last;  // total of the last record
    int day_of_last;
    bool given;
  };
  const Case cases[] = {
      {"the usual file", "  0.250000", 2, true},
      {"a total of -0.0", " -0.000000", 2, false},
      {"a receptor with another date than receptor 1's", "  0.250000", 7, false},
      {"a total in another form", "   2.5E-01", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "RUN1.DAT\r\nt1\r\nt2\r\nt3\r\n     2\r\n";
    for (int d = 1; d <= 2; ++d) {
      for (int r = 1; r <= 2; ++r) {
        const bool last = d == 2 && r == 2;
        text.append(record(last ? c.day_of_last : d, r, last ? c.total_of_last : "  0.125000"));
        text.append("\r\n");
      }
    }
    DayRowStats rows(0.5);
    const LoadPlan plan = LoadPlan::day_rows(1, rows);
    const InputFile in = test::read_input_text(text, "test", plan, true);
    EXPECT_EQ(in.rows_given, c.given);
    EXPECT_EQ(in.analysed_values.empty(), c.given);
    EXPECT_EQ(in.maxrec, 4);
    const std::vector<DailyMax> daily = rows.take_daily();
    // Rows handed over before the file proved unusual are discarded.
    EXPECT_EQ(daily.empty(), !c.given);
    if (c.given) {
      ASSERT_EQ(daily.size(), 2U);
      EXPECT_EQ(daily[0].value, 0.125);
      EXPECT_EQ(daily[1].value, 0.25);
      EXPECT_EQ(daily[1].recpt_pos, 1);
    }
  }
}

}  // namespace
}  // namespace dv98
