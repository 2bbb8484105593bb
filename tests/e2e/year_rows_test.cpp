// The summary's year rows (`--by-year`): after each run's row (period "all"), one row per
// year of its records with a receptor number in range, ascending, each holding the results
// of a run on the input cut to that year's records, with an empty report.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/run_dir.h"

namespace dv98::test {
namespace {

struct Rec {
  int year, day, recpt;
  double value;
};

std::string record_line(const Rec& r) {
  char buf[160];
  std::snprintf(buf, sizeof buf,
                "%4d%6d%11d%11.3f%10.3f%14.6f%10.6f%10.6f%10.6f%10.6f%10.6f%10.6f\n", r.year, r.day,
                r.recpt, 100.0 + r.recpt, 200.0 - r.recpt, r.value, r.value / 2, 0.0, 0.0, 0.0, 0.0,
                0.0);
  return buf;
}

std::string input_of(int nrecpt, const std::vector<Rec>& recs) {
  char count[16];
  std::snprintf(count, sizeof count, "%6d\n", nrecpt);
  std::string s = std::string("YEARS.DAT\nt1\nt2\nt3\n") + count;
  for (const Rec& r : recs) s += record_line(r);
  return s;
}

// A value of receptor p on day d that ties now and then, from a fixed sequence.
double value_at(int year, int day, int recpt) {
  const unsigned h = static_cast<unsigned>(year * 7919 + day * 104729 + recpt * 1299709);
  return static_cast<double>((h >> 3U) % 1500U) / 1000.0;
}

struct Input {
  const char* label;
  int nrecpt;
  std::vector<Rec> recs;
};

std::vector<Input> inputs() {
  std::vector<Input> out;
  // Regular: three receptors, day by day over two years.
  Input regular{"regular", 3, {}};
  for (const int year : {2016, 2017}) {
    for (int day = 1; day <= 75; ++day) {
      for (int p = 1; p <= 3; ++p) regular.recs.push_back({year, day, p, value_at(year, day, p)});
    }
  }
  out.push_back(regular);
  // Irregular: receptor by receptor; receptor 2 has fewer days in 2017; records of receptors
  // 0 and 7 (outside 1..4); a 2015 record among the 2016 ones; 2018 has a single day; the
  // years out of order in the file.
  Input irregular{"irregular", 4, {}};
  for (int p = 1; p <= 4; ++p) {
    for (const int year : {2017, 2016}) {
      for (int day = 1; day <= 60; ++day) {
        if (p == 2 && year == 2017 && day % 3 == 0) continue;
        irregular.recs.push_back({year, day, p, value_at(year, day, p)});
        if (p == 3 && year == 2016 && day == 30) irregular.recs.push_back({2015, 365, 3, 1.25});
        if (day == 10) irregular.recs.push_back({year, day, p == 1 ? 0 : 7, 9.0});
      }
    }
    irregular.recs.push_back({2018, 1, p, 0.4 + 0.1 * p});
  }
  out.push_back(irregular);
  return out;
}

const char* kResultKeys[] = {"days",
                             "receptors",
                             "max_dv",
                             "days_at_threshold",
                             "days_at_1",
                             "m1_rank",
                             "m1_dv",
                             "m1_receptor",
                             "m1_day",
                             "m1_year",
                             "m2a_dv",
                             "m2a_receptor",
                             "m2a_day",
                             "m2a_year",
                             "m2a_days_at_threshold",
                             "m2a_days_at_1",
                             "m2b_dv",
                             "m2b_receptor",
                             "m2b_day1",
                             "m2b_year1",
                             "m2b_day2",
                             "m2b_year2"};

TEST(YearRows, EachYearRowIsTheRunOnThatYearsRecordsAlone) {
  for (const Input& in : inputs()) {
    for (const char* options : {"ALL\n0.3\nn\n", "ALL\n0.3\ny\n"}) {
      SCOPED_TRACE(std::string(in.label) + (options[8] == 'y' ? ", QA tables" : ", no QA"));
      RunDir top;
      top.write("run/nephel_options.txt", options);
      top.write("run/deciview24.dat", input_of(in.nrecpt, in.recs));
      const RunResult r = top.run({"--by-year", "--summary", "s.json", "run"});
      ASSERT_EQ(r.status, 0) << r.err;
      const nlohmann::ordered_json rows = nlohmann::ordered_json::parse(r.files.at("s.json"));
      // The years of the records in range, ascending.
      std::set<int> years;
      for (const Rec& rec : in.recs) {
        if (rec.recpt >= 1 && rec.recpt <= in.nrecpt) years.insert(rec.year);
      }
      ASSERT_EQ(rows.size(), 1 + years.size());
      EXPECT_EQ(rows[0]["period"], "all");
      EXPECT_EQ(rows[0]["report"], "run/YEARS_dv_report_ALL.txt");
      std::size_t i = 1;
      for (const int year : years) {
        SCOPED_TRACE(year);
        const nlohmann::ordered_json& row = rows[i++];
        EXPECT_EQ(row["period"], std::to_string(year));
        EXPECT_EQ(row["report"], "");
        EXPECT_EQ(row["directory"], "run");
        EXPECT_EQ(row["status"], 0);
        EXPECT_EQ(row["threshold"], rows[0]["threshold"]);
        // The run on the cut file: the header, then that year's records in range, in order.
        std::vector<Rec> cut;
        for (const Rec& rec : in.recs) {
          if (rec.year == year && rec.recpt >= 1 && rec.recpt <= in.nrecpt) cut.push_back(rec);
        }
        top.write("cut/nephel_options.txt", options);
        top.write("cut/deciview24.dat", input_of(in.nrecpt, cut));
        const RunResult c = top.run({"--summary", "cut.json", "cut"});
        ASSERT_EQ(c.status, 0) << c.err;
        const nlohmann::ordered_json alone =
            nlohmann::ordered_json::parse(read_file(top.path() + "/cut.json"))[0];
        for (const char* key : kResultKeys) EXPECT_EQ(row[key], alone[key]) << key;
      }
    }
  }
}

// A run that stopped has no year rows; a call without --by-year has none either, not even
// with --html, whose page shows the years.
TEST(YearRows, OnlyRunsWithResultsAndOnlyWhenAsked) {
  RunDir top;
  const std::vector<Rec> recs = {{2016, 1, 1, 0.5}, {2017, 1, 1, 0.7}};
  top.write("a/nephel_options.txt", "ALL\n0.3\nn\n");
  top.write("a/deciview24.dat", input_of(1, recs));
  top.write("b/nephel_options.txt", "XX\n0.3\nn\n");
  top.write("b/deciview24.dat", input_of(1, recs));
  const RunResult r = top.run({"--by-year", "--summary", "s.json", "a", "b"});
  ASSERT_EQ(r.status, 1);
  const nlohmann::ordered_json rows = nlohmann::ordered_json::parse(r.files.at("s.json"));
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(rows[1]["period"], "2016");
  EXPECT_EQ(rows[2]["period"], "2017");
  EXPECT_EQ(rows[2]["m1_dv"], 0.7);
  EXPECT_EQ(rows[3]["directory"], "b");
  EXPECT_EQ(rows[3]["period"], "all");
  const RunResult plain = top.run({"--summary", "t.json", "a"});
  EXPECT_EQ(nlohmann::ordered_json::parse(read_file(top.path() + "/t.json")).size(), 1U);
  const RunResult with_page = top.run({"--html", "--summary", "u.json", "a"});
  ASSERT_EQ(with_page.status, 0) << with_page.err;
  const nlohmann::ordered_json page_rows =
      nlohmann::ordered_json::parse(read_file(top.path() + "/u.json"));
  ASSERT_EQ(page_rows.size(), 1U);
  EXPECT_EQ(page_rows[0]["period"], "all");
}

// A year row's warnings are those of a run on that year's cut, naming the lines of the whole
// file; what belongs to no year's records (a header fault, a blank line after the last record,
// a last line that may be cut short, records outside 1..nrecpt) stays on the run's row alone.
// Each year is checked against a run on its cut (a clean header, then the year's records in
// range with their own texts), whose line numbers are mapped to the whole file's.
struct Line {
  std::string text;
  int year = 0;  // of a record in range; 0 for any other line
};

// Replaces the character at column `col` (from 1).
std::string with_char(std::string line, int col, char c) {
  line.replace(static_cast<std::size_t>(col - 1), 1, 1, c);
  return line;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

TEST(YearRows, EachYearRowHasTheWarningsOfTheRunOnItsCut) {
  struct Case {
    const char* label;
    std::string header;  // the whole file's
    std::vector<Line> lines;
    std::string tail;  // after the last line
  };
  const std::string clean = "YEARS.DAT\nt1\nt2\nt3\n     3\n";
  std::vector<Case> cases;
  {
    // Bad characters only in 2021 records (more than are printed), one in a record outside
    // 1..3, receptor 2 without a 2020 day, a header fault, and a blank line at the end.
    Case c{"bad characters in 2021", "YEARS.DAT\nt1\nt2\nt3\n    x3\n", {}, "\n"};
    for (const int year : {2019, 2020, 2021}) {
      for (int day = 1; day <= 40; ++day) {
        for (int p = 1; p <= 3; ++p) {
          if (year == 2020 && p == 2 && day == 7) continue;
          std::string text = record_line({year, day, p, value_at(year, day, p)});
          text.pop_back();
          if (year == 2021 && day % 9 == 0) text = with_char(text, 51, 'E');
          if (year == 2021 && day == 4 && p == 3)
            text = with_char(with_char(text, 2, 'O'), 40, '#');
          c.lines.push_back({text, year});
          if (year == 2020 && day == 5 && p == 3) {
            c.lines.push_back({with_char(record_line({2020, day, 7, 9.0}), 51, 'Z'), 0});
            c.lines.back().text.pop_back();
          }
        }
      }
    }
    cases.push_back(c);
  }
  {
    // A last line of 2017 with no line end, cut short: its warning is the run's alone; a bad
    // character in 2016.
    Case c{"a last line cut short", clean, {}, ""};
    for (const int year : {2016, 2017}) {
      for (int day = 1; day <= 30; ++day) {
        for (int p = 1; p <= 3; ++p) {
          std::string text = record_line({year, day, p, value_at(year, day, p)});
          text.pop_back();
          if (year == 2016 && day == 12 && p == 1) text = with_char(text, 60, ';');
          c.lines.push_back({text, year});
        }
      }
    }
    c.lines.back().text.resize(70);
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string whole = c.header;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      whole += c.lines[i].text + (i + 1 < c.lines.size() || !c.tail.empty() ? "\n" : "");
    }
    if (c.tail.size() > 1) whole += c.tail.substr(1);
    for (const char* options : {"ALL\n0.3\nn\n", "ALL\n0.3\ny\n"}) {
      SCOPED_TRACE(options[8] == 'y' ? "QA tables" : "no QA");
      for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        RunDir top;
        top.write("run/nephel_options.txt", options);
        top.write("run/deciview24.dat", whole);
        const RunResult r =
            top.run({"--by-year", "--threads", threads, "--summary", "s.json", "run"});
        ASSERT_EQ(r.status, 0) << r.err;
        const nlohmann::ordered_json rows = nlohmann::ordered_json::parse(r.files.at("s.json"));
        // The run's own row keeps every warning of the run.
        nlohmann::ordered_json run_lines = nlohmann::ordered_json::array();
        std::string err = r.err;
        for (std::size_t at = 0; at < err.size();) {
          const std::size_t end = err.find('\n', at);
          run_lines.push_back(err.substr(at + 6, end - at - 6));
          at = end + 1;
        }
        EXPECT_EQ(rows[0]["warning_lines"], run_lines);
        EXPECT_EQ(rows[0]["warnings"], run_lines.size());
        std::set<int> years;
        for (const Line& l : c.lines) {
          if (l.year != 0) years.insert(l.year);
        }
        ASSERT_EQ(rows.size(), 1 + years.size());
        std::size_t i = 1;
        for (const int year : years) {
          SCOPED_TRACE(year);
          const nlohmann::ordered_json& row = rows[i++];
          ASSERT_EQ(row["period"], std::to_string(year));
          // The cut, and the whole file's line of each of its lines.
          std::string cut = clean;
          std::vector<int> whole_line = {0, 1, 2, 3, 4, 5};
          for (std::size_t k = 0; k < c.lines.size(); ++k) {
            if (c.lines[k].year != year) continue;
            cut += c.lines[k].text + "\n";
            whole_line.push_back(static_cast<int>(k) + 6);
          }
          top.write("cut/nephel_options.txt", options);
          top.write("cut/deciview24.dat", cut);
          const RunResult alone = top.run({"--summary", "cut.json", "cut"});
          ASSERT_EQ(alone.status, 0) << alone.err;
          const nlohmann::ordered_json cut_row =
              nlohmann::ordered_json::parse(read_file(top.path() + "/cut.json"))[0];
          nlohmann::ordered_json expected = nlohmann::ordered_json::array();
          for (const auto& line : cut_row["warning_lines"]) {
            std::string text = replace_all(line.get<std::string>(), "cut/", "run/");
            const std::size_t at = text.find(": line ");
            if (at != std::string::npos) {
              const std::size_t from = at + 7;
              const std::size_t to = text.find(',', from);
              const int n = std::stoi(text.substr(from, to - from));
              text.replace(from, to - from,
                           std::to_string(whole_line[static_cast<std::size_t>(n)]));
            }
            expected.push_back(text);
          }
          EXPECT_EQ(row["warning_lines"], expected);
          EXPECT_EQ(row["warnings"], expected.size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace dv98::test
