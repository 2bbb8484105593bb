// The summary's CSV and JSON forms: RFC 4180 quoting, texts that are not UTF-8 written byte by
// byte as Latin-1 characters, absent values empty or null, and reals in their shortest text.
#include "summary/study_summary.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dv98 {
namespace {

StudyRow stopped(std::string dir, std::string message) {
  StudyRow r;
  r.directory = std::move(dir);
  r.status = 1;
  r.message = std::move(message);
  return r;
}

std::string csv_line(const std::string& csv, std::size_t k) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < k; ++i) at = csv.find("\r\n", at) + 2;
  return csv.substr(at, csv.find("\r\n", at) - at);
}

TEST(StudySummary, TextsAreQuotedAndWrittenAsUtf8) {
  struct Case {
    std::string directory;
    std::string csv_field;  // the directory as its CSV field
    std::string json_text;  // the directory as JSON reads it back
  };
  const std::vector<Case> cases = {
      {"runs/a", "runs/a", "runs/a"},
      {"a,b", "\"a,b\"", "a,b"},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\""},
      {"two\nlines", "\"two\nlines\"", "two\nlines"},
      // A lone carriage return is a line break to a CSV reader as well.
      {"one\rreturn", "\"one\rreturn\"", "one\rreturn"},
      {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},  // valid UTF-8 stays as it is
      // Not UTF-8: each byte as its Latin-1 character (0xE9 is U+00E9, 0xFF U+00FF).
      {"caf\xE9", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xFF\x80", "\xC3\xBF\xC2\x80", "\xC3\xBF\xC2\x80"},
      {"\xE0\x82\xA9", "\xC3\xA0\xC2\x82\xC2\xA9", "\xC3\xA0\xC2\x82\xC2\xA9"},  // overlong
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    const std::vector<StudyRow> rows = {stopped(c.directory, "invalid species name")};
    const std::string csv = summary_csv(rows);
    EXPECT_EQ(csv_line(csv, 1).rfind(c.csv_field + ",all,1,invalid species name,0,", 0), 0U)
        << csv_line(csv, 1);
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(summary_json(rows));
    EXPECT_EQ(j[0]["directory"].get<std::string>(), c.json_text);
  }
}

TEST(StudySummary, AbsentValuesAreEmptyOrNullAndRealsShortest) {
  StudyRow done;
  done.directory = "d";
  done.name = "RUN1";
  done.species = "ALL";
  done.threshold = 0.1;
  RunResults r;
  r.mdays = 365;
  r.dvmax = 1234567.89;
  r.dv98_m1 = 1e-7;
  r.dv98_m2a = -0.0;
  r.dv98_m2b = 0.30000000000000004;  // 0.1 + 0.2: needs all 17 digits
  r.jnth = 8;
  done.results = r;
  done.report = "d/RUN1_dv_report_ALL.txt";
  const std::vector<StudyRow> rows = {done, stopped("s", "x")};
  const std::string csv = summary_csv(rows);
  std::string header;
  for (const SummaryField& f : summary_fields()) {
    if (f.source == FieldSource::kImprovement) continue;  // without a baseline, none
    if (!header.empty()) header += ',';
    header += f.key;
  }
  EXPECT_EQ(csv_line(csv, 0), header);
  EXPECT_EQ(csv_line(csv, 1),
            "d,all,0,,0,,RUN1,ALL,0.1,365,0,1234567.89,0,0,8,1e-07,0,0,0,-0,0,0,0,0,0,"
            "0.30000000000000004,0,0,0,0,0,d/RUN1_dv_report_ALL.txt,,,");
  EXPECT_EQ(csv_line(csv, 2), "s,all,1,x,0,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,");
  EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(summary_json(rows));
  ASSERT_EQ(j.size(), 2U);
  EXPECT_EQ(j[0]["threshold"].get<double>(), 0.1);
  EXPECT_EQ(j[0]["max_dv"].get<double>(), 1234567.89);
  EXPECT_EQ(j[0]["m2b_dv"].get<double>(), 0.1 + 0.2);
  EXPECT_EQ(j[0]["days"].get<int>(), 365);
  for (const SummaryField& f : summary_fields()) {
    if (f.source == FieldSource::kImprovement) {
      EXPECT_FALSE(j[1].contains(f.key)) << f.key;
      continue;
    }
    const char* k = f.key;
    const std::string key = k;
    const bool fact = key == "directory" || key == "period" || key == "status" ||
                      key == "message" || key == "warnings" || key == "warning_lines" ||
                      key == "stamp_call" || key == "stamp_files";
    EXPECT_EQ(j[1][k].is_null(), !fact) << k;
  }
  // JSON carries no infinity: such a value is null there.
  r.dvmax = std::numeric_limits<double>::infinity();
  done.results = r;
  EXPECT_TRUE(nlohmann::ordered_json::parse(summary_json({done}))[0]["max_dv"].is_null());
  EXPECT_EQ(summary_json({}), "[]\n");
}

// The warning lines: in CSV one quoted field of the lines joined by line feeds (nothing for
// none), in JSON an array of strings.
TEST(StudySummary, WarningLinesAreOneQuotedFieldOrAnArray) {
  struct Case {
    std::vector<std::string> lines;
    std::string csv;  // the field
    std::string json;
  };
  const std::vector<Case> cases = {
      {{}, "", "[]"},
      {{"warning: a"}, "\"warning: a\"", "[\"warning: a\"]"},
      {{"warning: f: \"x\", y", "3 invalid characters in numeric fields read as 0"},
       "\"warning: f: \"\"x\"\", y\n3 invalid characters in numeric fields read as 0\"",
       "[\"warning: f: \\\"x\\\", y\", \"3 invalid characters in numeric fields read as 0\"]"},
  };
  for (const Case& c : cases) {
    StudyRow row = stopped("d", "m");
    row.warnings = static_cast<std::int64_t>(c.lines.size());
    row.warning_lines = c.lines;
    const std::string csv = summary_csv({row});
    const std::string head = "d,all,1,m," + std::to_string(c.lines.size()) + ",";
    EXPECT_EQ(csv.substr(csv.find("\r\n") + 2, head.size() + c.csv.size() + 1), head + c.csv + ",");
    const std::string json = summary_json({row});
    EXPECT_NE(json.find("\"warning_lines\": " + c.json + ",\n"), std::string::npos) << json;
    EXPECT_EQ(
        nlohmann::ordered_json::parse(json)[0]["warning_lines"].get<std::vector<std::string>>(),
        c.lines);
  }
}

}  // namespace
}  // namespace dv98

namespace dv98 {
namespace {

// A run's year rows follow its own row: the run's facts and labels, the year as the period,
// the year's results and an empty report; a run without years has its row alone.
TEST(StudySummary, YearRowsFollowTheirRunsRow) {
  StudyRow run;
  run.directory = "runs/a";
  run.labels = {"Big Bend", "base"};
  run.name = "RUN1";
  run.species = "SO4";
  run.threshold = 0.5;
  run.warnings = 1;
  run.warning_lines = {"warning: w"};
  RunResults all;
  all.mdays = 366;
  all.dv98_m1 = 0.25;
  run.results = all;
  run.report = "runs/a/RUN1_dv_report_SO4.txt";
  run.page = "runs/a/RUN1_dv_view_SO4.html";
  for (const std::int32_t year : {2016, 2017}) {
    RunResults r;
    r.mdays = year - 1832;  // 184 and 185
    r.dv98_m1 = 0.125 * (year - 2015);
    r.iyear98lo_m2b = year;
    // A year row has its own warnings: none in 2016.
    run.years.push_back({year, r});
    run.year_warning_lines.push_back(year == 2017 ? std::vector<std::string>{"warning: y"}
                                                  : std::vector<std::string>{});
  }
  StudyRow other = stopped("runs/b", "m");
  other.labels = {"Guadalupe", ""};
  const std::vector<std::string> labels = {"area", "scenario"};
  const std::string csv = summary_csv({run, other}, labels);
  EXPECT_EQ(csv_line(csv, 0).rfind("directory,area,scenario,period,status,", 0), 0U);
  EXPECT_EQ(csv_line(csv, 1),
            "runs/a,Big Bend,base,all,0,,1,\"warning: w\",RUN1,SO4,0.5,366,0,0,0,0,0,0.25,"
            "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,runs/a/RUN1_dv_report_SO4.txt,"
            "runs/a/RUN1_dv_view_SO4.html,,");
  EXPECT_EQ(csv_line(csv, 2),
            "runs/a,Big Bend,base,2016,0,,0,,RUN1,SO4,0.5,184,0,0,0,0,0,0.125,"
            "0,0,0,0,0,0,0,0,0,0,0,0,0,0,2016,,,,");
  EXPECT_EQ(csv_line(csv, 3),
            "runs/a,Big Bend,base,2017,0,,1,\"warning: y\",RUN1,SO4,0.5,185,0,0,0,0,0,0.25,"
            "0,0,0,0,0,0,0,0,0,0,0,0,0,0,2017,,,,");
  EXPECT_EQ(csv_line(csv, 4), "runs/b,Guadalupe,,all,1,m,0,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,");
  const nlohmann::ordered_json j =
      nlohmann::ordered_json::parse(summary_json({run, other}, labels));
  ASSERT_EQ(j.size(), 4U);
  EXPECT_EQ(j[1]["period"], "2016");
  EXPECT_EQ(j[1]["area"], "Big Bend");
  EXPECT_EQ(j[1]["report"], "");
  EXPECT_EQ(j[2]["m1_dv"], 0.25);
  EXPECT_EQ(j[2]["days"], 185);
  EXPECT_EQ(j[3]["directory"], "runs/b");
  // The overview keeps one row per run.
  const std::string page = summary_page({run, other}, labels);
  std::size_t runs = 0;
  for (std::size_t at = page.find("<tr class=\"run"); at != std::string::npos;
       at = page.find("<tr class=\"run", at + 1)) {
    ++runs;
  }
  EXPECT_EQ(runs, 2U);
  EXPECT_NE(page.find("<th rowspan=\"2\" class=\"l lab\">area</th><th rowspan=\"2\" "
                      "class=\"l lab\">scenario</th>"),
            std::string::npos);
}

}  // namespace
}  // namespace dv98
