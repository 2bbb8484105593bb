// The exchange of a run's row from its child process to the parent: every field the row
// holds reads back exactly, the years included; a form cut short or altered is refused.
#include "study/row_exchange.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "summary/summary_fields.h"

namespace dv98 {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// All 22 results, the reals bit for bit.
void expect_same_results(const RunResults& a, const RunResults& b) {
  EXPECT_EQ(a.mdays, b.mdays);
  EXPECT_EQ(a.maxrecpt, b.maxrecpt);
  EXPECT_TRUE(same_bits(a.dvmax, b.dvmax));
  EXPECT_EQ(a.ndays_max_ge_thr, b.ndays_max_ge_thr);
  EXPECT_EQ(a.ndays_max_ge_1, b.ndays_max_ge_1);
  EXPECT_EQ(a.jnth, b.jnth);
  EXPECT_TRUE(same_bits(a.dv98_m1, b.dv98_m1));
  EXPECT_EQ(a.irecpt98_m1, b.irecpt98_m1);
  EXPECT_EQ(a.iday98_m1, b.iday98_m1);
  EXPECT_EQ(a.iyear98_m1, b.iyear98_m1);
  EXPECT_TRUE(same_bits(a.dv98_m2a, b.dv98_m2a));
  EXPECT_EQ(a.irecpt98_m2a, b.irecpt98_m2a);
  EXPECT_EQ(a.iday98_m2a, b.iday98_m2a);
  EXPECT_EQ(a.iyear98_m2a, b.iyear98_m2a);
  EXPECT_EQ(a.ndays_ge_thr_m2a, b.ndays_ge_thr_m2a);
  EXPECT_EQ(a.ndays_ge_1_m2a, b.ndays_ge_1_m2a);
  EXPECT_TRUE(same_bits(a.dv98_m2b, b.dv98_m2b));
  EXPECT_EQ(a.irecpt98_m2b, b.irecpt98_m2b);
  EXPECT_EQ(a.iday98hi_m2b, b.iday98hi_m2b);
  EXPECT_EQ(a.iyear98hi_m2b, b.iyear98hi_m2b);
  EXPECT_EQ(a.iday98lo_m2b, b.iday98lo_m2b);
  EXPECT_EQ(a.iyear98lo_m2b, b.iyear98lo_m2b);
}

StudyRow full_row() {
  StudyRow row;
  row.directory = std::string("d");
  row.status = 0;
  row.message = "two\nlines: 7:x \xFF";
  row.warnings = 2;
  row.warning_lines = {"warning: a", "1 invalid character in numeric fields read as 0"};
  row.name.emplace();
  row.species = "EC";
  row.threshold = 0.1 + 0.2;
  // Every result a value of its own, so that a field read into another shows.
  RunResults r;
  r.mdays = 365;
  r.maxrecpt = 12;
  r.dvmax = -0.0;
  r.ndays_max_ge_thr = 41;
  r.ndays_max_ge_1 = 17;
  r.jnth = 8;
  r.dv98_m1 = std::numeric_limits<double>::denorm_min();
  r.irecpt98_m1 = 1001;
  r.iday98_m1 = 101;
  r.iyear98_m1 = 2011;
  r.dv98_m2a = 1e300;
  r.irecpt98_m2a = 1002;
  r.iday98_m2a = 202;
  r.iyear98_m2a = 2012;
  r.ndays_ge_thr_m2a = 33;
  r.ndays_ge_1_m2a = -1;
  r.dv98_m2b = 0.30000000000000004;
  r.irecpt98_m2b = 2147483647;
  r.iday98hi_m2b = 303;
  r.iyear98hi_m2b = 2013;
  r.iday98lo_m2b = 304;
  r.iyear98lo_m2b = 2017;
  row.results = r;
  row.report = "d/X_dv_report_EC.txt";
  row.page = "d/X_dv_view_EC.html";
  for (const std::int32_t y : {2016, 2017}) {
    RunResults yr = r;
    yr.mdays = y - 1900;
    yr.dv98_m1 = y / 7.0;
    yr.iday98_m1 = y - 2000;
    yr.iyear98hi_m2b = y;
    // A year's own warning lines; one year has none.
    std::vector<std::string> lines;
    if (y == 2017) lines = {"warning: d/deciview24.dat: line 9", "2 invalid characters"};
    row.years.push_back({y, yr});
    row.year_warning_lines.push_back(lines);
  }
  return row;
}

TEST(RowExchange, EveryFieldReadsBack) {
  const StudyRow row = full_row();
  StudyRow back;
  ASSERT_TRUE(decode_row(encode_row(row), back));
  EXPECT_EQ(back.status, row.status);
  EXPECT_EQ(back.message, row.message);
  EXPECT_EQ(back.warnings, row.warnings);
  EXPECT_EQ(back.warning_lines, row.warning_lines);
  EXPECT_EQ(back.name, row.name);
  EXPECT_EQ(back.species, row.species);
  ASSERT_TRUE(back.threshold);
  EXPECT_TRUE(same_bits(*back.threshold, *row.threshold));
  ASSERT_TRUE(back.results);
  expect_same_results(*back.results, *row.results);
  // And every result the summary shows, should one be added to its table.
  for (const SummaryField& f : summary_fields()) {
    if (f.source == FieldSource::kResults) {
      EXPECT_TRUE(f.get(back) == f.get(row)) << f.key;
    }
  }
  EXPECT_EQ(back.report, row.report);
  EXPECT_EQ(back.page, row.page);
  ASSERT_EQ(back.years.size(), 2U);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back.years[i].year, row.years[i].year);
    expect_same_results(back.years[i].results, row.years[i].results);
    EXPECT_EQ(back.year_warning_lines.at(i), row.year_warning_lines[i]);
  }
  // A stopped run: no results, no years, its absent values absent.
  StudyRow stopped;
  stopped.status = 1;
  stopped.message = "m";
  StudyRow s;
  ASSERT_TRUE(decode_row(encode_row(stopped), s));
  EXPECT_FALSE(s.results);
  EXPECT_FALSE(s.name);
  EXPECT_FALSE(s.threshold);
  EXPECT_TRUE(s.years.empty());
  EXPECT_TRUE(s.warning_lines.empty());
}

TEST(RowExchange, AlteredFormsAreRefused) {
  const std::string good = encode_row(full_row());
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"cut short", good.substr(0, good.size() - 1)},
      {"cut in a field", good.substr(0, good.size() / 2)},
      {"no status", replaced("status 1:0\n", "")},
      {"a status out of range", replaced("status 1:0\n", "status 11:99999999999\n")},
      {"a malformed number", replaced("days 3:365\n", "days 3:3x5\n")},
      {"part of the results", replaced("days 3:365\n", "")},
      {"a year without its number", replaced("year 4:2016\n", "yeaR 4:2016\n")},
      {"lines without their end",
       replaced("warning_lines 59:warning: a\n1 invalid character in numeric fields read as 0\n",
                "warning_lines 58:warning: a\n1 invalid character in numeric fields read as 0")},
  };
  for (const auto& [label, text] : cases) {
    SCOPED_TRACE(label);
    StudyRow back;
    EXPECT_FALSE(decode_row(text, back));
  }
}

}  // namespace
}  // namespace dv98
