// Which loading plan the run takes, by name: the tables of every value column where the run
// writes the QA tables, else the day rows, which the single pass hands to the statistics as
// it reads the file, keeping no value column at all.
#pragma once

#include "input/input_file.h"
#include "input/tables.h"
#include "output/writers.h"
#include "run/options.h"

namespace dv98 {

// `html`: the run also writes the page, which changes nothing here: the page takes its values
// from the statistics, and the key records' species from the input file itself.
inline LoadPlan run_loading_plan(const RunOptions& opt, bool html, DayRowSink& rows,
                                 unsigned threads) {
  static_cast<void>(html);
  if (opt.qa()) return LoadPlan::tables(Tables::kAllColumns, opt.ispec, threads);
  // Without the QA tables, the files read no value column from the tables: the Method 1 file
  // takes each day's value from Method 1, and the report takes its values from the
  // statistics. A file that needed one would need the tables plan.
  static_assert(kMethod1FileColumns == 0,
                "the Method 1 file reads a value column: the run without QA tables must name "
                "the tables plan with that column instead of the day rows");
  return LoadPlan::day_rows(opt.ispec, rows, threads);
}

}  // namespace dv98
