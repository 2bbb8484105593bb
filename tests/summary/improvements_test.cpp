// The improvements over a baseline, worked out from the study's rows: each run's baseline is
// the run of the same other labels whose LABEL is VALUE, and its improvement in a period is
// the baseline's value minus its own, absent where either has no result there.
#include "summary/improvements.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "summary/study_row.h"

namespace dv98 {
namespace {

RunResults results(double m1, double m2a, double m2b) {
  RunResults r;
  r.dv98_m1 = m1;
  r.dv98_m2a = m2a;
  r.dv98_m2b = m2b;
  return r;
}

// A run of labels (area, scenario, season) with results (m1 = v, m2a = v / 2, m2b = v / 4)
// where v is given, and years of their own values.
StudyRow run(std::string dir, std::vector<std::string> labels, std::optional<double> v,
             std::vector<std::pair<int, double>> years = {}) {
  StudyRow r;
  r.directory = std::move(dir);
  r.labels = std::move(labels);
  if (v) r.results = results(*v, *v / 2, *v / 4);
  for (const auto& [year, y] : years) r.years.push_back({year, results(y, y / 2, y / 4)});
  return r;
}

const std::vector<std::string> kLabels = {"area", "scenario", "season"};

TEST(Improvements, BaselineMinusRunInEachPeriod) {
  std::vector<StudyRow> runs = {
      // area A: the baseline first, with years 2016 and 2017.
      run("a/base", {"A", "base", "s"}, 0.9, {{2016, 1.1}, {2017, 0.7}}),
      // A control with one year more than its baseline, and one less.
      run("a/c1", {"A", "c1", "s"}, 0.4, {{2016, 0.5}, {2018, 0.2}}),
      // A control that failed: no result, no improvement.
      run("a/c2", {"A", "c2", "s"}, std::nullopt),
      // area B: the baseline after its control, and it failed.
      run("b/c1", {"B", "c1", "s"}, 0.3),
      run("b/base", {"B", "base", "s"}, std::nullopt),
      // area A, another season: a group without a baseline.
      run("a/w", {"A", "c1", "w"}, 0.5),
  };
  std::string error;
  ASSERT_TRUE(add_improvements(runs, kLabels, {"scenario", "base"}, error)) << error;
  EXPECT_EQ(error, "");
  const std::vector<BaselineRole> roles = {BaselineRole::kBaseline, BaselineRole::kCompared,
                                           BaselineRole::kCompared, BaselineRole::kCompared,
                                           BaselineRole::kBaseline, BaselineRole::kWithoutBaseline};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].baseline, roles[i]) << runs[i].directory;
    EXPECT_EQ(runs[i].year_improvements.size(), runs[i].years.size()) << runs[i].directory;
  }
  EXPECT_EQ(runs_without_baseline(runs), 1U);
  EXPECT_TRUE(compared_with_baseline(runs));

  auto expect = [](const Improvement& got, std::optional<double> m1, std::optional<double> m2a,
                   std::optional<double> m2b) {
    EXPECT_EQ(got.m1, m1);
    EXPECT_EQ(got.m2a, m2a);
    EXPECT_EQ(got.m2b, m2b);
  };
  const std::optional<double> none;
  expect(runs[0].improvement, none, none, none);  // the baseline
  for (const Improvement& y : runs[0].year_improvements) expect(y, none, none, none);
  expect(runs[1].improvement, 0.9 - 0.4, 0.9 / 2 - 0.4 / 2, 0.9 / 4 - 0.4 / 4);
  expect(runs[1].year_improvements[0], 1.1 - 0.5, 1.1 / 2 - 0.5 / 2, 1.1 / 4 - 0.5 / 4);
  expect(runs[1].year_improvements[1], none, none, none);  // 2018: the baseline has none
  expect(runs[2].improvement, none, none, none);           // the run has no result
  expect(runs[3].improvement, none, none, none);           // its baseline has none
  expect(runs[5].improvement, none, none, none);           // no baseline

  // The summary rows carry each period's improvement.
  const std::vector<StudyRow> rows = summary_rows(runs[1]);
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0].improvement.m1, 0.9 - 0.4);
  EXPECT_EQ(rows[1].improvement.m1, 1.1 - 0.5);
  EXPECT_EQ(rows[2].improvement.m1, none);

  // Without a baseline the runs are not compared.
  EXPECT_FALSE(compared_with_baseline({run("x", {}, 0.1)}));
}

TEST(Improvements, RefusedAndTheRunsLeftAsTheyWere) {
  struct Case {
    const char* label;
    std::vector<std::string> labels;
    BaselineChoice choice;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"not a label",
       kLabels,
       {"scenaria", "base"},
       "--baseline scenaria=base: 'scenaria' is not a label column of the sheet (its labels: "
       "area, scenario, season)"},
      {"no labels at all",
       {},
       {"scenario", "base"},
       "--baseline scenario=base: 'scenario' is not a label column of the sheet (it has none)"},
      {"a value no run holds",
       kLabels,
       {"scenario", "Base"},
       "--baseline scenario=Base: no run of the sheet has 'Base' as its scenario"},
      {"two baselines of one group",
       kLabels,
       {"season", "s"},
       "--baseline season=s: runs 'a/base' and 'a/base2' would both be the baseline of "
       "area='A', scenario='base'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<StudyRow> runs = {run("a/base", {"A", "base", "s"}, 0.9),
                                  run("a/c1", {"A", "c1", "s"}, 0.4),
                                  run("a/base2", {"A", "base", "s"}, 0.8)};
    std::string error;
    EXPECT_FALSE(add_improvements(runs, c.labels, c.choice, error));
    EXPECT_EQ(error, c.error);
    for (const StudyRow& r : runs) {
      EXPECT_EQ(r.baseline, BaselineRole::kNone);
      EXPECT_FALSE(r.improvement.m1.has_value());
    }
  }
  // With one label, every run is in the one group of the study.
  std::vector<StudyRow> runs = {run("x", {"base"}, 0.9), run("y", {"base"}, 0.8)};
  std::string error;
  EXPECT_FALSE(add_improvements(runs, {"scenario"}, {"scenario", "base"}, error));
  EXPECT_EQ(error,
            "--baseline scenario=base: runs 'x' and 'y' would both be the baseline of the whole "
            "study");
}

}  // namespace
}  // namespace dv98
