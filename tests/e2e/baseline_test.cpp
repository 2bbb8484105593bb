// Improvements over a baseline (`--study SHEET --baseline LABEL=VALUE`): every summary row of
// a control holds the baseline's Method 1, 2a and 2b values minus its own for the same
// period, checked here against the values the same summary holds; the baseline's own rows,
// and runs without a baseline or without a result, hold none. A baseline the sheet cannot
// have is refused before any run.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "format/csv_read.h"
#include "support/run_dir.h"
#include "support/stamp_times.h"

namespace dv98::test {
namespace {

std::vector<CsvRecord> csv_of(const std::string& text) {
  std::vector<CsvRecord> records;
  CsvFault fault;
  EXPECT_TRUE(read_csv(text, records, fault)) << fault.what;
  return records;
}

// The shortest text that reads back as the double.
std::string shortest(double d) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Three areas of three scenarios over three years, from the generator; one control without
// its options file (it stops, without results), and an area with a control alone.
TEST(E2eBaseline, ImprovementsAreTheBaselineMinusTheRunForEveryPeriod) {
  RunDir top;
  std::string sheet = "area,scenario,directory\r\n";
  int seed = 1;
  for (const char* area : {"bibe", "gumo", "cave", "lone"}) {
    for (const char* scenario : {"base", "c1", "c2"}) {
      if (std::string(area) == "lone" && std::string(scenario) != "c1") continue;
      const std::string dir = top.path() + "/st/" + area + "/" + scenario;
      std::filesystem::create_directories(dir);
      const auto [status, out] =
          run_shell(std::string(DV98_GEN) + " --receptors 4 --days 1096 --answer n --seed " +
                    std::to_string(seed++) + " --out " + dir + " >/dev/null");
      ASSERT_EQ(status, 0);
      sheet += std::string(area) + "," + scenario + ",st/" + area + "/" + scenario + "\r\n";
    }
  }
  std::filesystem::remove(top.path() + "/st/cave/c2/nephel_options.txt");
  top.write("sheet.csv", sheet);

  const RunResult plain = top.run({"--by-year", "--study", "sheet.csv", "--summary", "p.csv"});
  const RunResult r = top.run({"--by-year", "--study", "sheet.csv", "--baseline", "scenario=base",
                               "--summary", "s.csv", "--summary", "s.json", "--summary", "s.html"});
  EXPECT_EQ(r.status, 1);  // the stopped run's
  EXPECT_EQ(r.status, plain.status);
  EXPECT_EQ(r.out, plain.out);
  // The same standard error but for the closing line's summary files.
  EXPECT_EQ(r.err.substr(0, r.err.rfind("dv98: ")), plain.err.substr(0, plain.err.rfind("dv98: ")));
  EXPECT_EQ(r.err.substr(r.err.rfind("dv98: ")),
            "dv98: 10 runs: 9 ended normally, 1 stopped (status 1); 1 without a baseline in the "
            "sheet; wrote s.csv, s.json, s.html\n");
  const std::vector<CsvRecord> rows = csv_of(r.files.at("s.csv"));
  const std::vector<CsvRecord> plain_rows = csv_of(r.files.at("p.csv"));

  // The improvements follow every other key; the rest is the summary without a baseline.
  ASSERT_EQ(rows.size(), plain_rows.size());
  std::vector<std::string> header = plain_rows[0].fields;
  for (const char* k : {"m1_improvement", "m2a_improvement", "m2b_improvement"})
    header.push_back(k);
  EXPECT_EQ(rows[0].fields, header);
  std::map<std::string, std::size_t> col;
  for (std::size_t k = 0; k < header.size(); ++k) col[header[k]] = k;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].fields.size(), header.size());
    // The stamps name the call's --baseline and the times the two calls' runs wrote their
    // files.
    std::vector<std::string> fields(rows[i].fields.begin(), rows[i].fields.end() - 3);
    std::vector<std::string> plain_fields = plain_rows[i].fields;
    for (const char* k : {"stamp_call", "stamp_files"}) {
      fields[col[k]] = masked_times(fields[col[k]]);
      plain_fields[col[k]] = masked_times(plain_fields[col[k]]);
    }
    if (!plain_fields[col["stamp_call"]].empty()) {
      plain_fields[col["stamp_call"]] += " --baseline scenario=base";
    }
    EXPECT_EQ(fields, plain_fields);
  }

  // Each row's baseline row: the same area and period, scenario base.
  std::map<std::pair<std::string, std::string>, std::size_t> base_row;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& f = rows[i].fields;
    if (f[col["scenario"]] == "base") base_row[{f[col["area"]], f[col["period"]]}] = i;
  }
  const nlohmann::json json = nlohmann::json::parse(r.files.at("s.json"));
  ASSERT_EQ(json.size(), rows.size() - 1);
  std::size_t compared = 0;
  std::size_t empty_controls = 0;
  std::vector<std::string> improvements;  // every one the CSV holds, in its order
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& f = rows[i].fields;
    SCOPED_TRACE(f[col["directory"]] + " " + f[col["period"]]);
    const auto b = base_row.find({f[col["area"]], f[col["period"]]});
    for (const std::string m : {"m1", "m2a", "m2b"}) {
      const std::string& got = f[col[m + "_improvement"]];
      const nlohmann::json& got_json = json[i - 1][m + "_improvement"];
      std::string want;
      if (f[col["scenario"]] != "base" && b != base_row.end() && !f[col[m + "_dv"]].empty() &&
          !rows[b->second].fields[col[m + "_dv"]].empty()) {
        const double d =
            std::stod(rows[b->second].fields[col[m + "_dv"]]) - std::stod(f[col[m + "_dv"]]);
        want = shortest(d);
        improvements.push_back(got);
        EXPECT_EQ(got_json.get<double>(), d);
        ++compared;
      } else {
        EXPECT_TRUE(got_json.is_null());
        if (f[col["scenario"]] != "base") ++empty_controls;
      }
      EXPECT_EQ(got, want) << m;
    }
  }
  // Two areas of two controls, each its run and three years, by three methods; the stopped
  // control's run and the lone control's four rows have none.
  EXPECT_EQ(compared, 2U * 2U * 4U * 3U + 1U * 4U * 3U);
  EXPECT_EQ(empty_controls, (1U + 4U) * 3U);

  // The overview: the improvements beside the controls, the baselines and the run without one
  // marked, and the count of runs without a baseline.
  const std::string& page = r.files.at("s.html");
  EXPECT_EQ(count_of(page, "<span class=\"role\">baseline</span>"), 3U);
  EXPECT_EQ(count_of(page, "<span class=\"role\">no baseline</span>"), 1U);
  // Each run's improvements beneath its values, in the sheet's order (which the grouping keeps
  // here), with their exact values.
  std::vector<std::string> shown;
  for (std::size_t at = page.find("<span class=\"imp\""); at != std::string::npos;
       at = page.find("<span class=\"imp\"", at + 1)) {
    const std::size_t v = page.find("data-v=\"", at) + 8;
    shown.push_back(page.substr(v, page.find('"', v) - v));
  }
  EXPECT_EQ(shown, improvements);
  EXPECT_NE(page.find("1 run has no baseline in the study"), std::string::npos);
}

TEST(E2eBaseline, RefusedBeforeAnyRun) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string err;
  };
  const std::string sheet = "area,scenario,directory\r\nx,base,a\r\nx,c1,b\r\nx,base,c\r\n";
  const std::vector<Case> cases = {
      {"without --study",
       {"--baseline", "scenario=base", "a", "b"},
       "dv98: --baseline needs --study: its LABEL is a label column of the sample sheet\n"},
      {"no value",
       {"--study", "s.csv", "--baseline", "scenario"},
       "dv98: --baseline needs LABEL=VALUE, a label column of the sheet and its value in the "
       "baseline runs, not 'scenario'\n"},
      {"no label",
       {"--study", "s.csv", "--baseline=", "--summary", "o.csv"},
       "dv98: --baseline needs LABEL=VALUE, a label column of the sheet and its value in the "
       "baseline runs, not ''\n"},
      {"given twice",
       {"--study", "s.csv", "--baseline", "scenario=base", "--baseline", "area=x"},
       "dv98: option --baseline given twice (try dv98 --help)\n"},
      {"not a label column",
       {"--study", "s.csv", "--baseline", "directory=a"},
       "dv98: 's.csv': --baseline directory=a: 'directory' is not a label column of the sheet "
       "(its labels: area, scenario)\n"},
      {"a value no row holds",
       {"--study", "s.csv", "--baseline", "scenario=c2"},
       "dv98: 's.csv': --baseline scenario=c2: no run of the sheet has 'c2' as its scenario\n"},
      {"two baselines of one group",
       {"--study", "s.csv", "--baseline", "scenario=base"},
       "dv98: 's.csv': --baseline scenario=base: runs 'a' and 'c' would both be the baseline of "
       "area='x'\n"},
      {"with --part",
       {"--study", "s.csv", "--baseline", "scenario=base", "--part", "1/2"},
       "dv98: --part cannot take --baseline (a run and its baseline may fall in different "
       "parts): give --baseline to --merge of the parts' summaries\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunDir top;
    top.write("s.csv", sheet);
    for (const char* d : {"a", "b", "c"}) {
      top.write(std::string(d) + "/nephel_options.txt", "ALL\n0.5\nn\n");
      top.write(std::string(d) + "/deciview24.dat",
                "RUN1.DAT\nt1\nt2\nt3\n     1\n2016     1          1    300.000  4000.000"
                "      0.100000  0.100000  0.000000  0.000000  0.000000  0.000000  0.000000\n");
    }
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--summary", "out.csv"});
    const RunResult r = top.run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.files.count("out.csv"), 0U);
    for (const char* d : {"a", "b", "c"}) {  // no run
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
