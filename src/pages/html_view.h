// A self-contained HTML page that shows the run's results: inline SVG and CSS, no scripts,
// nothing fetched from elsewhere.
#pragma once

#include <string>
#include <vector>

#include "files/out_file.h"
#include "input/input_file.h"
#include "input/record_values.h"
#include "input/tables.h"
#include "stats/by_year.h"
#include "stats/methods.h"
#include "stats/run_results.h"

namespace dv98 {

// A record the page shows species for: the Method 1 day's, or the largest change's (the
// highest daily maximum), with the day position whose daily maximum it holds.
struct KeyRecord {
  std::int32_t day_pos = -1;
  RecordValues record;
};

// Where the results come from: the program, the input file and the options as read.
struct Provenance {
  std::string version;           // dv98's version
  std::int64_t input_size = -1;  // the input's size in bytes, -1 when unknown
  std::int64_t input_mtime = 0;  // its modification time, seconds since 1970-01-01 UTC
  std::string answer;            // the QA answer as read
};

// Everything the page shows, as the run holds it in memory: the run's results, and what
// only the page shows.
struct ViewData {
  ResultsView results;
  // Every warning line of the run, as standard error shows it.
  std::vector<std::string> warnings;
  // The results year by year (shown when there are several years).
  std::vector<YearResults> by_year;
  // The Method 1 day's record, then the largest change's (where the run found them).
  std::vector<KeyRecord> key_records;
  Provenance provenance;
};

// Name of the page: the output prefix, "_dv_view_", the species part and ".html".
std::string html_view_name(const std::string& hdrname, const Species& species);

void write_html_view(OutFile& f, const ViewData& v);

}  // namespace dv98
