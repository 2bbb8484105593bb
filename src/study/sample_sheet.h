// The sample sheet of a study (`--study SHEET.csv`): a CSV file whose column `directory`
// names each run directory and whose other columns are labels copied into the summary rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dv98 {

struct SampleSheet {
  std::vector<std::string> labels;  // the label columns' names, in the sheet's order
  struct Run {
    std::int64_t line = 0;  // the sheet line its row starts on
    std::string directory;
    std::vector<std::string> labels;  // one value per label column
  };
  std::vector<Run> runs;  // in the sheet's order
};

// Reads the sheet at `path`; empty lines are skipped wherever they stand. False, with one line
// in `error` naming the sheet (in quotes), the line and the fault (without the program's
// name), for a sheet that cannot be read, is not UTF-8 or not CSV, has no `directory` column
// (or two), a column without a name or named twice or like a summary key, a row with another
// number of fields than the header, an empty directory cell or one with a blank at either
// end, no run, or one directory given twice (also under two names).
bool read_sample_sheet(const std::string& path, SampleSheet& out, std::string& error);

}  // namespace dv98
