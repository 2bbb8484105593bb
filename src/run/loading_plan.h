// Which loading plan the run takes, by name: the tables of every value column where the run
// writes the QA tables, else the day rows, which the single pass hands to the statistics as
// it reads the file, keeping no value column at all.
#pragma once

#include "files/method1_file.h"
#include "input/input_file.h"
#include "input/tables.h"
#include "run/options.h"

namespace dv98 {

// `years`: the run computes its results year by year (the page, the study's year rows), and
// the loading keeps every record's analysed value; the day rows are then gathered year by
// year too, and the plan is the same.
inline LoadPlan run_loading_plan(const RunOptions& opt, bool years, DayRowSink& rows,
                                 unsigned threads) {
  LoadPlan plan;
  if (opt.qa()) {
    plan = LoadPlan::tables(Tables::kAllColumns, opt.species.number(), threads);
  } else {
    // Without the QA tables, the files read no value column from the tables: the Method 1
    // file takes each day's value from Method 1, and the report and the page take theirs from
    // the statistics. A file that needed one would need the tables plan.
    static_assert(kMethod1FileColumns == 0,
                  "the Method 1 file reads a value column: the run without QA tables must name "
                  "the tables plan with that column instead of the day rows");
    plan = LoadPlan::day_rows(opt.species.number(), rows, threads);
  }
  plan.every_record = years;
  return plan;
}

}  // namespace dv98
