// What the reading notes for the data-quality warnings: where a receptor's dates first leave
// the first receptor's, the blank lines among the records, the receptor numbers outside the
// header count, and a last line that may be cut short.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "input/input_file.h"
#include "support/input_text.h"
#include "support/record_text.h"

namespace dv98 {
namespace {

std::string record(int year, int day, int recpt, double v) {
  return test::record_text(year, day, recpt, 300.0 + recpt, 4000.0,
                           {v, v / 2, v / 3, v / 4, v / 5, v / 6, v / 7});
}

struct Rec {
  int year, day, recpt;
};

std::string text_of(const std::vector<Rec>& recs, int nrecpt) {
  char count[16];
  std::snprintf(count, sizeof count, "%6d", nrecpt);
  std::string s = std::string("N.DAT\nt1\nt2\nt3\n") + count + "\n";
  for (const Rec& r : recs) s += record(r.year, r.day, r.recpt, 0.25) + "\n";
  return s;
}

// The literal reading: every receptor's dates in file order, then, day position by day
// position and receptor by receptor, the first cell both fill whose date is not receptor 1's.
std::optional<DateMismatch> literal_mismatch(const std::vector<Rec>& recs, int nrecpt) {
  std::map<int, std::vector<Date>> by_number;
  for (const Rec& r : recs) {
    if (r.recpt >= 1 && r.recpt <= nrecpt) by_number[r.recpt].push_back({r.year, r.day});
  }
  std::vector<std::vector<Date>> rows;
  std::size_t total = 0;
  for (auto& [n, dates] : by_number) {
    total += dates.size();
    rows.push_back(dates);
  }
  if (rows.size() < 2) return std::nullopt;
  const std::size_t mdays = total / rows.size();
  for (std::size_t d = 0; d < mdays; ++d) {
    for (std::size_t p = 1; p < rows.size(); ++p) {
      if (d < rows[0].size() && d < rows[p].size() && !(rows[p][d] == rows[0][d])) {
        return DateMismatch{static_cast<std::int32_t>(d), static_cast<std::int32_t>(p), rows[0][d],
                            rows[p][d]};
      }
    }
  }
  return std::nullopt;
}

// Random day-by-day files with a few records moved, dropped, doubled or given odd dates
// (years beyond 4095 are kept beside the tables): every way of reading them finds the first
// mismatch the literal scan finds.
TEST(DateMismatch, FirstDifferingPositionAsTheLiteralScanFindsIt) {
  std::mt19937 rng(98);
  int found = 0;
  for (int round = 0; round < 300; ++round) {
    const int receptors = 2 + static_cast<int>(rng() % 4);
    const int days = 1 + static_cast<int>(rng() % 6);
    std::vector<Rec> recs;
    for (int d = 1; d <= days; ++d) {
      for (int r = 1; r <= receptors; ++r) recs.push_back({2016, d, r});
    }
    const int edits = static_cast<int>(rng() % 3);
    for (int e = 0; e < edits && !recs.empty(); ++e) {
      const std::size_t i = rng() % recs.size();
      switch (rng() % 4) {
        case 0:
          recs.erase(recs.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        case 1:
          recs.insert(recs.begin() + static_cast<std::ptrdiff_t>(i), recs[i]);
          break;
        case 2:
          recs[i].year = 5000 + static_cast<int>(rng() % 2);
          break;
        default:
          recs[i].day += 1;
          break;
      }
    }
    const std::string text = text_of(recs, receptors);
    const std::optional<DateMismatch> want = literal_mismatch(recs, receptors);
    if (want) ++found;
    struct Way {
      const char* label;
      LoadPlan plan;
      bool one_pass;
    };
    const Way ways[] = {{"every column, two passes", {Tables::kAllColumns, 1, nullptr}, false},
                        {"every column, one pass", {Tables::kAllColumns, 1, nullptr}, true},
                        {"no column, one pass", {0U, 1, nullptr}, true},
                        {"no column, two passes", {0U, 1, nullptr}, false}};
    for (const Way& w : ways) {
      SCOPED_TRACE(std::string(w.label) + ", round " + std::to_string(round));
      const InputFile in = test::read_input_text(text, "N.DAT", w.plan, w.one_pass);
      const std::optional<DateMismatch> got = in.tables.first_date_mismatch();
      ASSERT_EQ(got.has_value(), want.has_value()) << text;
      if (!want) continue;
      EXPECT_EQ(got->day, want->day);
      EXPECT_EQ(got->position, want->position);
      EXPECT_TRUE(got->first == want->first);
      EXPECT_TRUE(got->other == want->other);
    }
  }
  // The edits give both kinds of file.
  EXPECT_GT(found, 50);
  EXPECT_LT(found, 290);
}

// Every date of year 5000 is kept beside the tables, each record's under a code of its own:
// equal dates under unequal codes are no mismatch, a different day is.
TEST(DateMismatch, DatesKeptBesideTheTablesCompareByYearAndDay) {
  std::vector<Rec> recs;
  for (int d = 1; d <= 3; ++d) {
    for (int r = 1; r <= 3; ++r) recs.push_back({5000, d, r});
  }
  const LoadPlan every{Tables::kAllColumns, 1, nullptr};
  EXPECT_FALSE(
      test::read_input_text(text_of(recs, 3), "N.DAT", every).tables.first_date_mismatch());
  recs[7].day = 9;  // receptor 2, day position 3
  const std::optional<DateMismatch> m =
      test::read_input_text(text_of(recs, 3), "N.DAT", every).tables.first_date_mismatch();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->day, 2);
  EXPECT_EQ(m->position, 1);
  EXPECT_TRUE((m->first == Date{5000, 3}));
  EXPECT_TRUE((m->other == Date{5000, 9}));
}

// The counting pass's notes on the records left out of the tables and on the last line.
TEST(CountingPass, NotesBlankLinesOutsideNumbersAndAShortLastLine) {
  const std::string head = "N.DAT\nt1\nt2\nt3\n     2\n";
  const std::string r1 = record(2016, 1, 1, 0.5);
  const std::string r2 = record(2016, 1, 2, 0.5);
  struct Case {
    const char* label;
    std::string text;
    std::int64_t blank_lines;
    std::vector<std::int64_t> first_blank_lines;
    std::int64_t outside;  // every record left out, the blank lines among them
    std::int64_t low, high;
    std::int64_t short_line;
    std::size_t short_length;
  };
  std::string seven_blanks = head + r1 + "\n" + r2 + "\n";
  for (int i = 0; i < 7; ++i) seven_blanks += (i % 2 == 0 ? "\n" : "   \r\n");
  const std::vector<Case> cases{
      {"plain", head + r1 + "\n" + r2 + "\n", 0, {}, 0, 0, 0, 0, 0},
      // The blank line (line 7) stands between the two records.
      {"one blank line", head + r1 + "\n\n" + r2 + "\n", 1, {7}, 1, 0, 0, 0, 0},
      // Blanks or a CR alone make a blank line too; only the first five are named.
      {"seven blank lines", seven_blanks, 7, {8, 9, 10, 11, 12}, 7, 0, 0, 0, 0},
      // Numbers 0 (not blank: its columns hold a record), 3 and -4 lie outside 1..2.
      {"numbers outside",
       head + record(2016, 1, 3, 0.5) + "\n" + r1 + "\n" + record(2016, 1, 0, 0.5) + "\n" +
           record(2016, 1, -4, 0.5) + "\n\n",
       1,
       {10},
       4,
       -4,
       3,
       0,
       0},
      // The last record lacks its line end and its last 17 columns: line 7, 100 columns.
      {"cut short", head + r1 + "\n" + r2.substr(0, 100), 0, {}, 0, 0, 0, 7, 100},
      // A CR after the last record is no line end.
      {"cut short before a CR",
       head + r1 + "\n" + r2.substr(0, 100) + "\r",
       0,
       {},
       0,
       0,
       0,
       7,
       100},
      // A whole record without its line end is not cut short.
      {"whole last record without a line end", head + r1 + "\n" + r2, 0, {}, 0, 0, 0, 0, 0},
      // A short line ended by the end-of-file byte was ended on purpose.
      {"short line ended by 0x1A",
       head + r1 + "\n" + r2.substr(0, 100) + "\x1A",
       0,
       {},
       0,
       0,
       0,
       0,
       0},
      // A header line without a line end is no record.
      {"header only, no line end", "N.DAT\nt1\nt2\nt3\n     2", 0, {}, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const bool one_pass : {false, true}) {
      const InputFile in = test::read_input_text(c.text, "N.DAT", {}, one_pass);
      EXPECT_EQ(in.blank_lines, c.blank_lines);
      EXPECT_EQ(in.first_blank_lines, c.first_blank_lines);
      EXPECT_EQ(in.tables.outside, c.outside);
      if (c.outside > c.blank_lines) {
        EXPECT_EQ(in.outside_low, c.low);
        EXPECT_EQ(in.outside_high, c.high);
      }
      EXPECT_EQ(in.short_last_line, c.short_line);
      EXPECT_EQ(in.short_last_length, c.short_length);
    }
  }
}

}  // namespace
}  // namespace dv98
