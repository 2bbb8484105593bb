// A summary read back: every row the writer can write reads back into rows that write the same
// text again, in CSV and JSON; a text cut anywhere inside a row is told as cut short, and
// other texts are refused with their fault.
#include "summary/summary_read.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "summary/study_summary.h"

namespace dv98 {
namespace {

RunResults results(double base) {
  RunResults r;
  r.mdays = 366;
  r.maxrecpt = 9;
  r.dvmax = base * 3;
  r.ndays_max_ge_thr = 10;
  r.ndays_max_ge_1 = 5;
  r.jnth = 8;
  r.dv98_m1 = base;
  r.irecpt98_m1 = 2;
  r.iday98_m1 = 337;
  r.iyear98_m1 = 2016;
  r.dv98_m2a = base / 3;
  r.irecpt98_m2a = 9;
  r.iday98_m2a = 60;
  r.iyear98_m2a = 2017;
  r.dv98_m2b = 0.1 + 0.2;
  r.irecpt98_m2b = 4;
  r.iday98hi_m2b = 60;
  r.iyear98hi_m2b = 2017;
  r.iday98lo_m2b = 337;
  r.iyear98lo_m2b = 2016;
  return r;
}

StudyRow ended(std::string dir, double base) {
  StudyRow r;
  r.directory = std::move(dir);
  r.name = "EXAMPLE";
  r.species = "SO4";
  r.threshold = 0.5;
  r.results = results(base);
  r.report = r.directory + "/EXAMPLE_dv_report_so4.txt";
  r.stamp_call = "dv98 1.0.0 --by-year --html";
  r.stamp_files = {"10 1700000000.000000001 nephel_options.txt",
                   "392227 1700000000.123456789 deciview24.dat"};
  return r;
}

StudyRow failed(std::string dir, int status, std::string message) {
  StudyRow r;
  r.directory = std::move(dir);
  r.status = status;
  r.message = std::move(message);
  r.stamp_call = "dv98 1.0.0";
  return r;
}

struct Study {
  const char* label;
  std::vector<StudyRow> runs;
  std::vector<std::string> labels;
};

std::vector<Study> studies() {
  StudyRow years = ended("runs/a", 0.90692);
  years.page = "runs/a/EXAMPLE_dv_view_SO4.html";
  years.years = {{2016, results(0.974511)}, {2017, results(-0.0)}};
  years.year_warning_lines = {{}, {"warning: only in 2017"}};
  years.warnings = 2;
  years.warning_lines = {"warning: a, \"quoted\"", ""};
  StudyRow odd = ended("caf\xC3\xA9 dir,x", 1e-300);
  odd.results->dvmax = 5e-324;  // the least subnormal
  odd.results->dv98_m2a = std::numeric_limits<double>::max();
  odd.warnings = 1;
  odd.warning_lines = {""};  // one empty line, told from none
  odd.labels = {"", "two\r\nlines"};
  years.labels = {"Big Bend, TX", "say \"hi\""};
  StudyRow stop = failed("runs/stop", 1, "runs/stop/nephel_options.txt: invalid species, \"xx\"");
  stop.species = "ALL";
  stop.labels = {"x", "y"};
  StudyRow gone = failed("gone", 2, "gone: cannot enter the run directory: No such file");
  gone.labels = {"x", "z"};
  StudyRow cut = failed("cut", 143, "cut: the run was stopped by SIGTERM before it ended");
  cut.labels = {"x", "w"};
  return {
      {"none", {}, {}},
      {"one run, no labels", {ended("d", 0.25)}, {}},
      {"years, labels and failures", {years, odd, stop, gone, cut}, {"area", "scenario"}},
  };
}

TEST(SummaryRead, EveryRowReadsBackAndWritesTheSameText) {
  for (const Study& s : studies()) {
    SCOPED_TRACE(s.label);
    const std::string csv = summary_csv(s.runs, s.labels);
    SummaryRead read;
    SummaryFault fault;
    ASSERT_TRUE(read_summary_csv(csv, read, fault)) << fault.line << ": " << fault.what;
    EXPECT_EQ(read.labels, s.labels);
    ASSERT_EQ(read.runs.size(), s.runs.size());
    EXPECT_EQ(summary_csv(read.runs, read.labels), csv);
    EXPECT_EQ(summary_page(read.runs, read.labels), summary_page(s.runs, s.labels));
    const std::string json = summary_json(s.runs, s.labels);
    SummaryRead from_json;
    ASSERT_TRUE(read_summary_json(json, from_json, fault)) << fault.line << ": " << fault.what;
    EXPECT_EQ(summary_json(from_json.runs, from_json.labels), json);
    // Each form read back writes the other.
    EXPECT_EQ(summary_json(read.runs, read.labels), json);
    EXPECT_EQ(summary_csv(from_json.runs, from_json.labels), csv);
    for (std::size_t i = 0; i < s.runs.size(); ++i) {
      EXPECT_EQ(read.runs[i].years.size(), s.runs[i].years.size());
      EXPECT_EQ(read.runs[i].warning_lines, s.runs[i].warning_lines);
      EXPECT_EQ(read.runs[i].stamp_files, s.runs[i].stamp_files);
    }
  }
}

TEST(SummaryRead, TextCutInsideARowIsCutShort) {
  const Study s = studies().back();
  const std::string csv = summary_csv(s.runs, s.labels);
  const std::size_t header = csv.find("\r\n") + 2;
  // Row ends: where a summary of fewer rows would end (a row's quoted field may hold a CR LF
  // of its own, so they are found by writing the shorter summaries).
  std::vector<std::size_t> ends;
  for (std::size_t n = 0; n <= s.runs.size(); ++n) {
    const std::vector<StudyRow> first(s.runs.begin(), s.runs.begin() + static_cast<long>(n));
    std::size_t size = summary_csv(first, s.labels).size();
    ends.push_back(size);
    // A run's year rows end rows too: those prefixes are no summary this writer writes, but
    // hold whole rows; they are not what this test looks at.
    if (n < s.runs.size()) {
      for (std::size_t y = 1; y <= s.runs[n].years.size(); ++y) {
        std::vector<StudyRow> with = first;
        with.push_back(s.runs[n]);
        with.back().years.resize(y - 1);
        ends.push_back(summary_csv(with, s.labels).size());
      }
    }
  }
  for (std::size_t p = header + 1; p < csv.size(); ++p) {
    if (std::find(ends.begin(), ends.end(), p) != ends.end()) continue;
    SummaryRead read;
    SummaryFault fault;
    ASSERT_FALSE(read_summary_csv(std::string_view(csv).substr(0, p), read, fault)) << p;
    EXPECT_EQ(fault.kind, SummaryFault::kCutShort) << p << ": " << fault.what;
  }
  const std::string json = summary_json(s.runs, s.labels);
  for (std::size_t p = 1; p < json.size(); ++p) {
    SummaryRead read;
    SummaryFault fault;
    ASSERT_FALSE(read_summary_json(std::string_view(json).substr(0, p), read, fault)) << p;
    EXPECT_EQ(fault.kind, SummaryFault::kCutShort) << p;
  }
}

TEST(SummaryRead, TextsThatAreNoSummaryAreRefusedWithTheirFault) {
  const std::string csv = summary_csv({ended("d", 0.25)});
  const std::string header = csv.substr(0, csv.find("\r\n"));
  const std::string row = csv.substr(header.size() + 2);
  // The header of a summary without the stamp keys, as an earlier version wrote it.
  const std::string older = header.substr(0, header.find(",page")) + "\r\n";
  struct Case {
    const char* label;
    std::string text;
    SummaryFault::Kind kind;
    std::int64_t line;
  };
  const std::vector<Case> cases = {
      {"empty", "", SummaryFault::kNotSummary, 0},
      {"a sample sheet", "area,directory\r\nx,runs/a\r\n", SummaryFault::kNotSummary, 1},
      {"an earlier version's header", older, SummaryFault::kOtherColumns, 1},
      {"a label named like a key", "directory,status," + header.substr(10) + "\r\n",
       SummaryFault::kOtherColumns, 1},
      {"a row of too few fields", header + "\r\nd,all,0\r\n", SummaryFault::kBadRow, 2},
      {"a status that is no number", header + "\r\n" + "d,all,x" + row.substr(7),
       SummaryFault::kBadRow, 2},
      {"a status out of range", header + "\r\n" + "d,all,99999999999" + row.substr(7),
       SummaryFault::kBadRow, 2},
      {"a year row first", header + "\r\n" + "d,2016" + row.substr(5), SummaryFault::kBadRow, 2},
      {"part of the results",
       header + "\r\n" + row.substr(0, row.find(",366,")) + ",," +
           row.substr(row.find(",366,") + 4),
       SummaryFault::kBadRow, 2},
      {"a quote inside a field, the text whole", header + "\r\nd\"x" + row.substr(1),
       SummaryFault::kNotSummary, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SummaryRead read;
    SummaryFault fault;
    ASSERT_FALSE(read_summary_csv(c.text, read, fault));
    EXPECT_EQ(fault.kind, c.kind) << fault.what;
    EXPECT_EQ(fault.line, c.line) << fault.what;
  }
  SummaryRead read;
  SummaryFault fault;
  EXPECT_FALSE(read_summary_json("{\"directory\": 1}\n", read, fault));
  EXPECT_EQ(fault.kind, SummaryFault::kNotSummary);
  EXPECT_FALSE(read_summary_json("[\n  {\n    \"directory\": \"d\"\n  }\n]\n", read, fault));
  EXPECT_EQ(fault.kind, SummaryFault::kNotSummary);
}

}  // namespace
}  // namespace dv98
