// The run names its loading plan: answer n, with the page or without, takes the day rows of
// the single pass, which keep no value column; answer y keeps the tables of every column.
#include "run/loading_plan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "stats/day_rows.h"
#include "support/input_text.h"

namespace dv98 {
namespace {

// A usual file: two receptors in turn over three days.
std::string usual_file() {
  std::string text = "RUN1.DAT\r\nt1\r\nt2\r\nt3\r\n     2\r\n";
  for (int d = 1; d <= 3; ++d) {
    for (int r = 1; r <= 2; ++r) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "%4d%6d   %8d %10.3f%10.3f     %10.6f%10.6f%10.6f%10.6f%10.6f%10.6f%10.6f\r\n",
                    2016, d, r, 300.0, 4000.0, 0.1 * d + 0.01 * r, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1);
      text += line;
    }
  }
  return text;
}

TEST(LoadingPlan, AnswerNKeepsTheSinglePassWithAndWithoutThePage) {
  // The page (and the study's year rows) make the run compute its results year by year.
  const std::string text = usual_file();
  for (const char* answer : {"n", "y"}) {
    for (const bool years : {false, true}) {
      SCOPED_TRACE(std::string("answer ") + answer + (years ? ", page" : ""));
      RunOptions opt;
      opt.species = *species_of("ALL");
      opt.threshold = 0.5;
      opt.answer = answer;
      DayRowStats rows(opt.threshold, years);
      const LoadPlan plan = run_loading_plan(opt, years, rows, 3);
      EXPECT_EQ(plan.threads, 3U);
      InputReader reader = test::text_reader(text, "deciview24.dat", plan, true);
      reader.count();
      const InputFile& in = reader.load();
      EXPECT_TRUE(test::read_in_one_pass(in));
      if (opt.qa()) {
        EXPECT_EQ(plan.loading, Loading::kTables);
        EXPECT_TRUE(in.tables.has_all_columns());
        EXPECT_FALSE(in.rows_given);
      } else {
        EXPECT_EQ(plan.loading, Loading::kDayRows);
        // No value column, no value by cell: the statistics took the day rows as read.
        EXPECT_FALSE(in.tables.has_column(1));
        EXPECT_TRUE(in.rows_given);
        EXPECT_TRUE(in.analysed_values.empty());
        EXPECT_EQ(rows.take_daily().size(), 3U);
      }
    }
  }
}

}  // namespace
}  // namespace dv98
