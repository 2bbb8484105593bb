// The percentile rank, Method 1, the Method 2a ranking, maximum, location and day counts, and
// Method 2b, on small record sets built by hand.
#include "stats/methods.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "input/input_file.h"
#include "input/tables.h"
#include "stats/sources.h"
#include "support/rank_on_values.h"
#include "support/tables_from_records.h"

namespace dv98 {
namespace {

// One input record.
struct Rec {
  std::int32_t year = 2016;
  std::int32_t day = 0;
  std::int32_t recpt = 0;
  double x = 0.0;
  double y = 0.0;
  std::array<double, kValueColumns> v{};
};

Rec rec(std::int32_t recpt, std::int32_t day, double total, std::int32_t year = 2016) {
  Rec r;
  r.year = year;
  r.day = day;
  r.recpt = recpt;
  r.x = 1000.0 + recpt;
  r.y = 2000.0 + recpt;
  r.v[0] = total;
  for (int k = 1; k < kValueColumns; ++k) r.v[static_cast<std::size_t>(k)] = total / (k + 1);
  return r;
}

// All receptors of day 1, then of day 2, ...; day number = day position, receptor numbers
// 1..receptors.
std::vector<Rec> grid(int receptors, int days, const std::function<double(int r, int d)>& value) {
  std::vector<Rec> out;
  for (int d = 1; d <= days; ++d) {
    for (int r = 1; r <= receptors; ++r) out.push_back(rec(r, d, value(r, d)));
  }
  return out;
}

// Records -> tables -> ranking, kept together (the views point into the object).
class Stats {
 public:
  Stats(const std::vector<Rec>& recs, std::int32_t nrecpt, int column = 1) {
    for (const Rec& r : recs) {
      records.year.push_back(r.year);
      records.day.push_back(r.day);
      records.recpt.push_back(r.recpt);
      records.x.push_back(r.x);
      records.y.push_back(r.y);
      for (std::size_t k = 0; k < r.v.size(); ++k) records.value[k].push_back(r.v[k]);
    }
    tables = build_tables(records, nrecpt);
    cells = CellView{&tables};
    sel = selected_values(tables, column);
    source = std::make_unique<CellValues>(tables, sel, column);
    rank = percentile_rank(tables.mdays);
    ranking = test::rank_on_values(source->values(), tables.maxrecpt, tables.mdays);
  }
  Stats(const Stats&) = delete;
  Stats& operator=(const Stats&) = delete;

  Method1 m1(double threshold) const { return compute_method1(*source, rank, threshold); }
  Method2b m2b() const { return compute_method2b(tables, ranking); }
  // Method 2a value, day counts and location.
  Method2a m2a(double threshold) const { return m2a(ranking, threshold); }
  Method2a m2a(const Ranking& r, double threshold) const {
    return compute_method2a(*source, r, rank, threshold);
  }
  // Value, day and year at receptor position p (0-based), rank k (1-based).
  double ranked(std::int32_t p, std::int32_t k) const { return ranking.value(p, k - 1); }
  std::int32_t ranked_day(std::int32_t p, std::int32_t k) const {
    return cells.day(p, static_cast<std::int32_t>(ranking.day_at(p, k - 1)));
  }

  Records records;
  Tables tables;
  CellView cells{nullptr};
  std::vector<double> sel;
  std::unique_ptr<CellValues> source;
  PercentileRank rank;
  Ranking ranking;
};

TEST(PercentileRank, TableAndFloorIdentity) {
  struct Row {
    std::int32_t mdays, np, jnth;
  };
  const Row rows[] = {{1, 0, 1},
                      {50, 49, 1},
                      {51, 49, 2},
                      {365, 357, 8},
                      {366, 358, 8},
                      {730, 715, 15},
                      {731, 716, 15},
                      {1095, 1073, 22},
                      {1096, 1074, 22},
                      {1461, 1431, 30},
                      {1826, 1789, 37},
                      {1830, 1793, 37},
                      // The first day count where the 32-bit product (262151.0 after rounding)
                      // and the 64-bit one (262150.98) truncate differently.
                      {267501, 262151, 5350}};
  for (const Row& r : rows) {
    const PercentileRank p = percentile_rank(r.mdays);
    EXPECT_EQ(p.np, r.np) << r.mdays;
    EXPECT_EQ(p.jnth, r.jnth) << r.mdays;
    EXPECT_EQ(p.days, static_cast<float>(r.mdays));
  }
  // The 32-bit constant lies just above 0.98, so the truncated 32-bit product never falls
  // one short: np = floor(49 * mdays / 50) and jnth = ceil(mdays / 50).
  for (std::int32_t m = 1; m <= 100000; ++m) {
    const PercentileRank p = percentile_rank(m);
    ASSERT_EQ(p.np, 49 * m / 50) << m;
    ASSERT_EQ(p.jnth, (m + 49) / 50) << m;
  }
}

TEST(Method1, DayCountsAtThresholdAndOne) {
  // Two receptors; receptor 2 holds 90 % of receptor 1's value, so on the days above the
  // threshold both receptors reach it and the day must still count once.
  struct Case {
    double threshold;
    std::vector<double> maxima;  // receptor 1, by day
    std::int32_t ge_thr, ge_1;
  };
  const Case cases[] = {
      {0.5, {0.4, 0.5, 1.0, 2.0}, 3, 2},
      // Above 1.0 the two counts are independent: 1.5 and 1.0 count only for 1.0.
      {2.0, {1.5, 2.0, 0.3, 1.0}, 1, 3},
      {0.5, {0.0, 0.0, 0.0}, 0, 0},
  };
  for (const Case& c : cases) {
    const auto days = static_cast<int>(c.maxima.size());
    const Stats run(grid(2, days,
                         [&](int r, int d) {
                           const double m = c.maxima[static_cast<std::size_t>(d - 1)];
                           return r == 1 ? m : 0.9 * m;
                         }),
                    2);
    const Method1 m = run.m1(c.threshold);
    EXPECT_EQ(m.ndays_max_ge_thr, c.ge_thr) << c.threshold;
    EXPECT_EQ(m.ndays_max_ge_1, c.ge_1) << c.threshold;
  }
}

TEST(Method1, DailyMaximumTiesFollowTheSortOrder) {
  // Three receptors, one day per column; the receptor that the insertion sort puts first:
  //   1, 2, 2: the 2s come after a smaller key, the later one passes the earlier -> receptor 3
  //   2, 2, 1: no smaller key before the 2s -> input order -> receptor 1
  //   2, 1, 2: the second 2 passes the first -> receptor 3
  //   0, 0, 0: nothing moves -> receptor 1 (the lowest number)
  //   0, -1, -0: -0 follows the smaller -1 and passes the 0 -> receptor 3
  const std::vector<std::array<double, 3>> days = {
      {1, 2, 2}, {2, 2, 1}, {2, 1, 2}, {0, 0, 0}, {0.0, -1.0, -0.0}};
  const std::int32_t expected_pos[] = {2, 0, 2, 0, 2};
  const Stats run(
      grid(3, static_cast<int>(days.size()),
           [&](int r, int d) {
             return days[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(r - 1)];
           }),
      3);
  const Method1 m = run.m1(0.5);
  ASSERT_EQ(m.daily.size(), days.size());
  for (std::size_t d = 0; d < days.size(); ++d) {
    EXPECT_EQ(m.daily[d].recpt_pos, expected_pos[d]) << "day " << d + 1;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(m.daily[d].value),
              std::bit_cast<std::uint64_t>(days[d][static_cast<std::size_t>(expected_pos[d])]))
        << "day " << d + 1;
  }
}

TEST(Method1, EqualDailyMaximaRankDayThreeThenDayOneThenDayTwo) {
  // Daily maxima 3, 1, 3 on day positions 1, 2, 3 (smaller filler days after them): the
  // ranking is day 3, day 1, day 2. The rank taken depends on the day count: jnth is 1 for
  // 3 days, 2 for 51 days, 3 for 101 days.
  //   day 1: receptor 1 = 0, receptor 2 = 3 -> maximum at receptor 2
  //   day 2: both 1 -> receptor 1
  //   day 3: both 3 -> receptor 1
  struct Case {
    int days;
    std::int32_t day, recpt;
    double value;
  };
  const Case cases[] = {{3, 3, 1, 3.0}, {51, 1, 2, 3.0}, {101, 2, 1, 1.0}};
  for (const Case& c : cases) {
    const Stats run(grid(2, c.days,
                         [](int r, int d) {
                           if (d == 1) return r == 1 ? 0.0 : 3.0;
                           if (d == 2) return 1.0;
                           if (d == 3) return 3.0;
                           return r == 1 ? 0.5 : 0.25;
                         }),
                    2);
    const Method1 m = run.m1(0.5);
    EXPECT_EQ(m.iday98_m1, c.day) << c.days;
    EXPECT_EQ(m.irecpt98_m1, c.recpt) << c.days;
    EXPECT_EQ(m.iyear98_m1, 2016) << c.days;
    EXPECT_EQ(m.dv98_m1, c.value) << c.days;
    // The day order and the day position the page reads name the same day.
    ASSERT_GE(m.day98_m1, 0);
    EXPECT_EQ(m.day_order[static_cast<std::size_t>(run.rank.jnth - 1)],
              static_cast<std::uint32_t>(m.day98_m1));
    EXPECT_EQ(run.cells.day(m.daily[static_cast<std::size_t>(m.day98_m1)].recpt_pos, m.day98_m1),
              c.day);
  }
}

TEST(Method1, NamesTheReceptorNumberAndDateOfTheDay) {
  // Receptors 3 and 8 (header count 8: positions 0 and 1), three days across a year end.
  // Daily maxima: 0.5 (receptor 8), 0.95 (receptor 8), 0.7 (receptor 3); jnth = 1, so the
  // result is the second day, 2019 day 365, at receptor number 8, not its position.
  std::vector<Rec> recs;
  const std::array<std::array<std::int32_t, 2>, 3> dates = {{{2019, 364}, {2019, 365}, {2020, 1}}};
  const std::array<std::array<double, 2>, 3> values = {{{0.1, 0.5}, {0.9, 0.95}, {0.7, 0.3}}};
  for (std::size_t d = 0; d < dates.size(); ++d) {
    recs.push_back(rec(3, dates[d][1], values[d][0], dates[d][0]));
    recs.push_back(rec(8, dates[d][1], values[d][1], dates[d][0]));
  }
  const Stats run(recs, 8);
  ASSERT_EQ(run.tables.maxrecpt, 2);
  ASSERT_EQ(run.rank.jnth, 1);
  const Method1 m = run.m1(0.5);
  EXPECT_EQ(m.dv98_m1, 0.95);
  EXPECT_EQ(m.irecpt98_m1, 8);
  EXPECT_EQ(m.iday98_m1, 365);
  EXPECT_EQ(m.iyear98_m1, 2019);
  EXPECT_EQ(m.day98_m1, 1);
}

TEST(Method1, SingleReceptorGivesItsJnthHighestDay) {
  // 365 days of value day/1000; the 8th-highest is day 358.
  const Stats run(grid(1, 365, [](int, int d) { return d / 1000.0; }), 1);
  const Method1 m = run.m1(0.5);
  EXPECT_EQ(m.iday98_m1, 358);
  EXPECT_EQ(m.dv98_m1, 358 / 1000.0);
}

// One receptor whose rank-k value is by_rank[k-1]; the values stand in the file in reverse
// rank order, so the day number of rank k is mdays - k + 1.
std::vector<Rec> ranked_receptor(std::int32_t recpt, const std::vector<double>& by_rank) {
  const auto n = static_cast<std::int32_t>(by_rank.size());
  std::vector<Rec> out;
  for (std::int32_t d = 1; d <= n; ++d) {
    out.push_back(rec(recpt, d, by_rank[static_cast<std::size_t>(n - d)]));
  }
  return out;
}

// Strictly falling values 10 + 0.01 * (mdays - k).
std::vector<double> falling(std::int32_t mdays) {
  std::vector<double> v;
  for (std::int32_t k = 1; k <= mdays; ++k) v.push_back(10.0 + 0.01 * (mdays - k));
  return v;
}

TEST(Method2b, BracketingRanksAndInterpolation) {
  struct Case {
    std::int32_t mdays;
    std::int32_t high_rank, low_rank;  // bracketing ranks
    bool exact_low;                    // the result equals the lower value bit for bit
  };
  const Case cases[] = {
      // Up to 49 days rank 1's fraction (at most 49/50) lies below the 32-bit 0.98: all three
      // values are rank 1's.
      {10, 1, 1, true},
      {49, 1, 1, true},
      // 50/51 above, 49/51 below.
      {50, 1, 2, false},
      // mdays + 1 a multiple of 50: rank (mdays + 1) / 50 has the fraction 98/100 whose 32-bit
      // rounding is the constant itself, so the upper value's weight is exactly zero.
      {99, 1, 2, true},
      {349, 6, 7, true},
      {365, 7, 8, false},
      {1830, 36, 37, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mdays);
    const std::vector<double> v = falling(c.mdays);
    const Stats run(ranked_receptor(7, v), 9);
    const Method2b m = run.m2b();
    ASSERT_EQ(m.dv_max98_by_rec.size(), 1U);
    const double high = v[static_cast<std::size_t>(c.high_rank - 1)];
    const double low = v[static_cast<std::size_t>(c.low_rank - 1)];
    EXPECT_EQ(m.dv_98high[0], high);
    EXPECT_EQ(m.dv_98low[0], low);
    EXPECT_EQ(m.idv_max98_day1s[0], c.mdays - c.high_rank + 1);
    EXPECT_EQ(m.idv_max98_day2s[0], c.mdays - c.low_rank + 1);
    EXPECT_EQ(m.idv_max98_year1s[0], 2016);
    EXPECT_EQ(m.idv_max98_year2s[0], 2016);
    EXPECT_EQ(m.idv_max98_rec[0], 7);
    if (c.exact_low) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(m.dv_max98_by_rec[0]),
                std::bit_cast<std::uint64_t>(low));
    } else {
      // About the value at 0.98 on the line through the two ranks' fractions (0.98 of the
      // way from the lower to the upper value for 50 days, 0.68 for 365, 0.38 for 1830); the
      // fractions enter as 32-bit reals, which moves the weights by up to about 1e-4.
      const double fh = static_cast<double>(c.mdays - c.high_rank + 1) / (c.mdays + 1);
      const double fl = static_cast<double>(c.mdays - c.low_rank + 1) / (c.mdays + 1);
      const double expected = low + (high - low) * (0.98 - fl) / (fh - fl);
      EXPECT_NEAR(m.dv_max98_by_rec[0], expected, 1e-3 * (high - low));
      EXPECT_GT(m.dv_max98_by_rec[0], low);
      EXPECT_LT(m.dv_max98_by_rec[0], high);
    }
    EXPECT_EQ(m.dv98_m2b, m.dv_max98_by_rec[0]);
    EXPECT_EQ(m.irecpt98_m2b, 7);
    EXPECT_EQ(m.iday98hi_m2b, m.idv_max98_day1s[0]);
    EXPECT_EQ(m.iday98lo_m2b, m.idv_max98_day2s[0]);
  }
}

TEST(Method2b, OneYearWithHighOneAndLowHalf) {
  // Ranks 1..6 above 1, rank 7 = H = 1.0, rank 8 = L = 0.5, the rest 0.1.
  std::vector<double> v(365, 0.1);
  for (int k = 0; k < 6; ++k) v[static_cast<std::size_t>(k)] = 3.0 - 0.25 * k;
  v[6] = 1.0;
  v[7] = 0.5;
  const Stats run(ranked_receptor(1, v), 1);
  const Method2b m = run.m2b();
  // a = 359/366 and b = 358/366 as 32-bit reals, t = 0.98 as a 32-bit real; then, in 64 bits
  // and in this order: (a - t) / (a - b) * L + (t - b) / (a - b) * H. The product and sum
  // round to 0x1.ae152a8fbd9bbp-1 = 0.84000523571631139...; the algebraically equal
  // L + (H - L) * w would give the next double up.
  const double a = static_cast<double>(static_cast<float>(359.0 / 366.0));
  const double b = static_cast<double>(static_cast<float>(358.0 / 366.0));
  EXPECT_EQ(a, 0.9808743000030518);
  EXPECT_EQ(b, 0.9781420826911926);
  EXPECT_EQ(m.dv_max98_by_rec[0], 0x1.ae152a8fbd9bbp-1);
  EXPECT_NEAR(m.dv_max98_by_rec[0], 0.840005236, 1e-9);
  EXPECT_EQ(m.iday98hi_m2b, 365 - 7 + 1);
  EXPECT_EQ(m.iday98lo_m2b, 365 - 8 + 1);
}

TEST(Method2b, SharedMaximumReportsTheLastReceptor) {
  // Receptors 2, 5 and 8 with identical values; receptor 5 and 8 keep them on other days.
  // Receptor 2 lower. The maximum is shared by 5 and 8: 8 (the last) is reported.
  std::vector<Rec> recs;
  for (int d = 1; d <= 60; ++d) {
    recs.push_back(rec(2, d, 0.001 * d));
    recs.push_back(rec(5, 100 + d, 0.01 * d));
    recs.push_back(rec(8, 200 + d, 0.01 * d, 2017));
  }
  const Stats run(recs, 9);
  const Method2b m = run.m2b();
  EXPECT_EQ(m.dv_max98_by_rec[1], m.dv_max98_by_rec[2]);
  EXPECT_EQ(m.irecpt98_m2b, 8);
  EXPECT_EQ(m.iyear98hi_m2b, 2017);
  EXPECT_EQ(m.iday98hi_m2b, 260);  // rank 1 of 60 days, day position 60
  EXPECT_EQ(m.iday98lo_m2b, 259);
  // The same holds for the Method 2a location (rank jnth = 2: day position 59).
  const Method2a a = run.m2a(0.5);
  EXPECT_EQ(a.dv98_m2a, 0.01 * 59);
  EXPECT_EQ(a.irecpt98_m2a, 8);
  EXPECT_EQ(a.iday98_m2a, 259);
  EXPECT_EQ(a.iyear98_m2a, 2017);
  EXPECT_EQ(run.tables.recpt(a.pos98_m2a), a.irecpt98_m2a);
  EXPECT_EQ(run.tables.recpt(m.pos98_m2b), m.irecpt98_m2b);
  EXPECT_EQ(a.dvmax, 0.01 * 60);
}

TEST(Method2a, LocationOfASharedJnthValueIsTheLastReceptor) {
  // 51 days (jnth 2): receptors 1 and 3 share the largest rank-2 value 0.9, receptor 2 has
  // the largest rank-1 value.
  std::vector<Rec> recs;
  for (int d = 1; d <= 51; ++d) {
    recs.push_back(rec(1, d, d == 10 ? 1.0 : d == 20 ? 0.9 : 0.1));
    recs.push_back(rec(2, d, d == 30 ? 5.0 : d == 31 ? 0.8 : 0.1));
    recs.push_back(rec(3, d, d == 40 ? 2.0 : d == 41 ? 0.9 : 0.1));
  }
  const Stats run(recs, 3);
  ASSERT_EQ(run.rank.jnth, 2);
  const Method2a m = run.m2a(0.5);
  EXPECT_EQ(m.dv98_m2a, 0.9);
  EXPECT_EQ(m.dvmax, 5.0);
  EXPECT_EQ(m.irecpt98_m2a, 3);
  EXPECT_EQ(m.iday98_m2a, 41);
}

// A receptor's 51 day values (rank jnth = 2, so each receptor's highest day is left out):
// zero except at the listed day positions.
struct Spike {
  int day;
  double value;
};
struct ReceptorDays {
  std::int32_t year;
  std::vector<Spike> spikes;
  std::int32_t first_day = 1;  // the day number of day position 1
};

TEST(Method2a, DayCounts) {
  struct Case {
    const char* what;
    double threshold;
    std::vector<ReceptorDays> receptors;
    std::int32_t ge_thr, ge_1;
  };
  const std::vector<Case> cases = {
      {"nothing reaches the threshold", 0.5, {{2016, {{5, 0.4}, {6, 0.3}}}}, 0, 0},
      {"the highest day is left out", 0.5, {{2016, {{5, 3.0}}}}, 0, 0},
      {"one day at 1.3", 0.5, {{2016, {{5, 3.0}, {6, 1.3}}}}, 1, 1},
      {"one day at 0.7", 0.5, {{2016, {{5, 3.0}, {6, 0.7}}}}, 1, 0},
      {"equal to the threshold and to 1.0", 0.5, {{2016, {{5, 3.0}, {6, 0.5}, {7, 1.0}}}}, 2, 1},
      {"the same day at two receptors",
       0.5,
       {{2016, {{5, 3.0}, {6, 0.7}}}, {2016, {{7, 3.0}, {6, 0.9}}}},
       1,
       0},
      {"a day left out at one receptor counts through another",
       0.5,
       {{2016, {{5, 3.0}}}, {2016, {{9, 4.0}, {5, 0.6}}}},
       1,
       0},
      {"the same day number in another year is another day",
       0.5,
       {{2016, {{5, 3.0}, {6, 1.1}}}, {2017, {{5, 3.0}, {6, 1.2}}}},
       2,
       2},
      // Threshold above 1.0: the 1.0 count takes every value at or above 1.0 of ranks
      // jnth..mdays, whether or not it reaches the threshold (day 6 at 1.5, day 7 at 2.5).
      {"threshold above 1.0", 2.0, {{2016, {{5, 3.0}, {6, 1.5}, {7, 2.5}}}}, 1, 2},
      // Year 0 and day numbers from 0: the first day's code is 0, which marks an empty
      // entry and is never counted; the second day's code is 1.
      {"a day code of 0", 0.5, {{0, {{5, 3.0}, {1, 1.2}, {2, 0.7}}, 0}}, 1, 0},
      // Two equal highest values at days 3 and 8: the later one (day 8) passes the earlier
      // and takes rank 1, so day 3 is at rank 2 and counts (2.0 reaches 1.0 too); receptor 2 also
      // has day 3 above the threshold. Left out the other way round, days 3 and 8 would both
      // count.
      {"ties across rank jnth-1 and jnth",
       0.5,
       {{2016, {{3, 2.0}, {8, 2.0}}}, {2016, {{9, 5.0}, {3, 0.6}}}},
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Rec> recs;
    for (int d = 1; d <= 51; ++d) {
      for (std::size_t r = 0; r < c.receptors.size(); ++r) {
        double v = 0.0;
        for (const Spike& s : c.receptors[r].spikes) {
          if (s.day == d) v = s.value;
        }
        recs.push_back(rec(static_cast<std::int32_t>(r + 1), c.receptors[r].first_day + d - 1, v,
                           c.receptors[r].year));
      }
    }
    const Stats run(recs, static_cast<std::int32_t>(c.receptors.size()));
    ASSERT_EQ(run.rank.jnth, 2);
    const Method2a m = run.m2a(c.threshold);
    EXPECT_EQ(m.ndays_ge_thr_m2a, c.ge_thr);
    EXPECT_EQ(m.ndays_ge_1_m2a, c.ge_1);
  }
}

TEST(Method2a, OneDayTakesPartWhole) {
  // mdays = 1: jnth = 1, each receptor's only value counts.
  const Stats run({rec(1, 40, 0.7), rec(2, 40, 1.2)}, 2);
  ASSERT_EQ(run.rank.jnth, 1);
  const Method2a m = run.m2a(0.5);
  EXPECT_EQ(m.ndays_ge_thr_m2a, 1);
  EXPECT_EQ(m.ndays_ge_1_m2a, 1);
  EXPECT_EQ(m.dv98_m2a, 1.2);
  EXPECT_EQ(m.irecpt98_m2a, 2);
  // Both rank fractions are 1/2.
  EXPECT_EQ(run.ranking.fraction, std::vector<double>{0.5});
}

TEST(Tables, UnequalCountsLeaveUnfilledCellsOfTheirOwnReceptor) {
  // Receptor 1: 4 records, receptor 2: 2, receptor 3: 3 -> 9 / 3 = 3 days. Receptor 1's fourth
  // record lies beyond the day count; receptor 2's third cell is unfilled.
  std::vector<Rec> recs = {rec(1, 1, 0.1), rec(2, 1, -0.5), rec(3, 1, 0.3),
                           rec(1, 2, 0.2), rec(2, 2, -0.4), rec(3, 2, 0.6),
                           rec(1, 3, 0.3), rec(3, 3, 0.9),  rec(1, 4, 7.0)};
  recs[1].x = 55.5;  // receptor 2's first record has its own coordinates
  recs[1].y = 66.5;
  recs[4].x = 77.5;
  const Stats run(recs, 3);
  ASSERT_EQ(run.tables.maxrecpt, 3);
  ASSERT_EQ(run.tables.mdays, 3);
  EXPECT_TRUE(run.tables.unequal);
  const CellView& c = run.cells;
  EXPECT_EQ(c.recpt(1), 2);
  EXPECT_EQ(c.day(1, 2), 0);
  EXPECT_EQ(c.year(1, 2), 0);
  EXPECT_EQ(c.x(1, 2), 55.5);
  EXPECT_EQ(c.y(1, 2), 66.5);
  EXPECT_EQ(c.x(1, 1), 77.5);  // a filled cell keeps its own record's coordinates
  for (int k = 1; k <= kValueColumns; ++k) EXPECT_EQ(c.value(1, 2, k), 0.0) << k;
  EXPECT_EQ(run.sel, (std::vector<double>{0.1, 0.2, 0.3, -0.5, -0.4, 0.0, 0.3, 0.6, 0.9}));
  // Receptor 2 ranks its unfilled zero first, with day 0, and every result names receptor 2
  // by its own number.
  EXPECT_EQ(run.ranked(1, 1), 0.0);
  EXPECT_EQ(run.ranked_day(1, 1), 0);
  const Method2b m = run.m2b();  // 3 days: every value is rank 1's
  EXPECT_EQ(m.idv_max98_rec[1], 2);
  EXPECT_EQ(m.idv_max98_day1s[1], 0);
  EXPECT_EQ(m.idv_max98_year1s[1], 0);
  // Method 1, day 3: receptor 3's 0.9 is the maximum; the 7.0 of receptor 1's fourth record
  // never enters.
  const Method1 m1 = run.m1(0.5);
  EXPECT_EQ(m1.daily[2].value, 0.9);
  EXPECT_EQ(m1.dv98_m1, 0.9);
  EXPECT_EQ(run.m2a(0.5).dvmax, 0.9);
}

TEST(Tables, PositionsAndDayCount) {
  struct Case {
    const char* what;
    std::vector<Rec> recs;
    std::int32_t nrecpt;
    std::vector<std::int32_t> recpt;  // receptor number by position
    std::int32_t mdays;
    std::int64_t outside;
  };
  auto two_by = [](int days, std::vector<Rec> extra) {
    std::vector<Rec> r = grid(2, days, [](int, int d) { return 0.01 * d; });
    r.insert(r.end(), extra.begin(), extra.end());
    return r;
  };
  const std::vector<Case> cases = {
      {"receptor 3 absent",
       {rec(5, 1, 0.1), rec(1, 1, 0.2), rec(4, 1, 0.3), rec(2, 1, 0.4)},
       5,
       {1, 2, 4, 5},
       1,
       0},
      // Records outside 1..nrecpt neither enter the tables nor add days.
      {"365 days and 5 outside records",
       two_by(365,
              {rec(0, 0, 0.0), rec(3, 1, 1.0), rec(-1, 1, 1.0), rec(0, 0, 0.0), rec(99, 2, 1.0)}),
       2,
       {1, 2},
       365,
       5},
      {"3 days and a blank last line", two_by(3, {rec(0, 0, 0.0)}), 2, {1, 2}, 3, 1},
      {"1000 records over 3 receptors",
       [] {
         std::vector<Rec> r;
         for (int i = 0; i < 1000; ++i) r.push_back(rec(1 + i % 3, 1 + i / 3, 0.1));
         return r;
       }(),
       3,
       {1, 2, 3},
       333,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Stats run(c.recs, c.nrecpt);
    EXPECT_EQ(receptor_numbers(run.tables), c.recpt);
    EXPECT_EQ(run.tables.maxrecpt, static_cast<std::int32_t>(c.recpt.size()));
    EXPECT_EQ(run.tables.mdays, c.mdays);
    EXPECT_EQ(run.tables.outside, c.outside);
  }
}

TEST(Tables, DayPositionsFollowFileOrderWhateverTheInterleaving) {
  // The same records day by day and receptor by receptor give the same cells.
  const std::vector<Rec> by_day = grid(3, 4, [](int r, int d) { return r + 0.1 * d; });
  std::vector<Rec> by_recpt;
  for (int r = 1; r <= 3; ++r) {
    for (const Rec& x : by_day) {
      if (x.recpt == r) by_recpt.push_back(x);
    }
  }
  const Stats a(by_day, 3);
  const Stats b(by_recpt, 3);
  EXPECT_EQ(a.sel, b.sel);
  for (std::int32_t p = 0; p < 3; ++p) {
    for (std::int32_t d = 0; d < 4; ++d) {
      EXPECT_EQ(a.cells.day(p, d), d + 1);
      EXPECT_EQ(b.cells.day(p, d), d + 1);
      EXPECT_EQ(a.cells.recpt(p), p + 1);
    }
  }
}

TEST(Method2a, RankFractions) {
  const Stats run(grid(1, 365, [](int, int d) { return 0.001 * d; }), 1);
  ASSERT_EQ(run.ranking.fraction.size(), 365U);
  EXPECT_EQ(run.ranking.fraction[0], 365.0 / 366.0);
  EXPECT_EQ(run.ranking.fraction[7], 358.0 / 366.0);
  EXPECT_EQ(run.ranking.fraction[364], 1.0 / 366.0);
  // 49/50 as a 64-bit value lies below the 32-bit 0.98 (the rank-1 test of Method 2b).
  const Stats r49(grid(1, 49, [](int, int d) { return 0.001 * d; }), 1);
  EXPECT_LT(r49.ranking.fraction[0], static_cast<double>(0.98F));
}

}  // namespace
}  // namespace dv98

namespace dv98 {
namespace {

// A run without QA tables ranks only the top ranks the statistics read. Method 2a (value,
// location and day counts) and Method 2b must come out exactly as from the full ranking,
// with heavy ties and equal values across receptors, for short and long runs.
TEST(Ranking, TopRanksGiveTheStatisticsOfTheFullRanking) {
  std::mt19937 gen(11);
  for (const int days : {1, 2, 3, 49, 50, 51, 99, 100, 101, 365, 366, 731, 1095}) {
    for (const int levels : {1, 2, 5, 1000}) {
      SCOPED_TRACE("days " + std::to_string(days) + ", levels " + std::to_string(levels));
      const Stats run(grid(7, days,
                           [&](int, int) {
                             // Equal values abound; a third of them reach 1.0.
                             return 0.5 * static_cast<double>(gen() % levels) * 3.0 / levels;
                           }),
                      7);
      const std::int32_t depth = statistics_depth(run.rank);
      const Ranking top = rank_receptors(run.sel, run.tables, 1, depth);
      ASSERT_EQ(top.depth, depth);
      for (std::int32_t p = 0; p < top.maxrecpt; ++p) {
        for (std::int32_t k = 0; k < depth; ++k)
          ASSERT_EQ(top.day_at(p, k), run.ranking.day_at(p, k));
      }
      for (const double threshold : {0.0, 0.5, 1.0, 1.2}) {
        const Method2a full = run.m2a(threshold);
        const Method2a part = run.m2a(top, threshold);
        EXPECT_EQ(part.dv98_m2a, full.dv98_m2a);
        EXPECT_EQ(part.dvmax, full.dvmax);
        EXPECT_EQ(part.ndays_ge_thr_m2a, full.ndays_ge_thr_m2a) << threshold;
        EXPECT_EQ(part.ndays_ge_1_m2a, full.ndays_ge_1_m2a) << threshold;
        EXPECT_EQ(part.irecpt98_m2a, full.irecpt98_m2a);
        EXPECT_EQ(part.iday98_m2a, full.iday98_m2a);
        EXPECT_EQ(part.iyear98_m2a, full.iyear98_m2a);
        EXPECT_EQ(part.pos98_m2a, full.pos98_m2a);
      }
      const Method2b full = run.m2b();
      const Method2b part = compute_method2b(run.tables, top);
      EXPECT_EQ(part.dv_max98_by_rec, full.dv_max98_by_rec);
      EXPECT_EQ(part.idv_max98_day1s, full.idv_max98_day1s);
      EXPECT_EQ(part.idv_max98_day2s, full.idv_max98_day2s);
      EXPECT_EQ(part.dv98_m2b, full.dv98_m2b);
      EXPECT_EQ(part.irecpt98_m2b, full.irecpt98_m2b);
      EXPECT_EQ(part.iday98hi_m2b, full.iday98hi_m2b);
      EXPECT_EQ(part.iday98lo_m2b, full.iday98lo_m2b);
      EXPECT_EQ(part.pos98_m2b, full.pos98_m2b);
    }
  }
}

}  // namespace
}  // namespace dv98

namespace dv98 {
namespace {

// Receptors whose values are all counts of millionths are ranked on those integers; the
// ranking must be the one of the doubles, with receptors that hold other values (-0.0,
// more decimals) and unfilled cells among them.
TEST(Ranking, RankingOnCountsOfUnitsIsTheRankingOfTheValues) {
  std::mt19937 gen(5);
  for (const int days : {1, 2, 7, 50, 366}) {
    std::vector<Rec> recs;
    for (int d = 1; d <= days; ++d) {
      for (int r = 1; r <= 6; ++r) {
        if (r == 6 && d > days / 2) continue;  // receptor 6 has fewer records
        double v = static_cast<double>(static_cast<int>(gen() % 7) - 2) * 0.25;  // ties, signs
        if (r == 2 && d == 1) v = -0.0;                                          // another form
        if (r == 3) v = static_cast<double>(gen() % 1000000) / 1e6;              // few ties
        if (r == 4 && d == days) v = 1e-7;                                       // another form
        recs.push_back(rec(r, d, v));
      }
    }
    const Stats run(recs, 6);
    const Ranking on_codes = rank_receptors(run.sel, run.tables, 1, run.tables.mdays);
    ASSERT_EQ(on_codes.depth, run.ranking.depth);
    EXPECT_EQ(on_codes.day_of_rank, run.ranking.day_of_rank) << days;
  }
}

}  // namespace
}  // namespace dv98
