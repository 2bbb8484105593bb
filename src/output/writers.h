// One writer per output file. Each writes its lines in the fixed-column layouts, every record
// ended by CR LF.
#pragma once

#include <string>

#include "input/input_file.h"
#include "input/tables.h"
#include "output/out_file.h"
#include "stats/methods.h"

namespace dv98 {

// Summary report: the title block, written before any statistics exist.
void write_report_titles(OutFile& f, const InputHeader& header);

// Everything the report body prints.
struct ReportValues {
  std::string species;
  double threshold = 0.0;
  std::int32_t mdays = 0;
  std::int32_t maxrecpt = 0;
  std::int32_t jnth = 0;
  const Method1* m1 = nullptr;
  const Method2a* m2a = nullptr;
  const Method2b* m2b = nullptr;
};
void write_report_body(OutFile& f, const ReportValues& v);

// Method 1 daily first-high file: heading, then one row per day position.
void write_method1_heading(OutFile& f);
void write_method1_rows(OutFile& f, const Tables& tables, const Method1& m1);

// The large files below are formatted on the threads `w` gives, with the same bytes at any
// count.

// Unranked values file: every cell with all seven values (the tables keep every column).
void write_unranked(OutFile& f, const Tables& tables, const WriteThreads& w = {});

// Ranked values file: every receptor's whole ranking with its rank fractions; `column` is the
// analysed value column.
void write_ranked(OutFile& f, const std::string& species, const Tables& tables, int column,
                  const Ranking& ranking, const WriteThreads& w = {});

// Top-ranks file: ranks 1..37 (1..mdays when fewer) of every receptor.
void write_top_ranks(OutFile& f, const std::string& species, const Tables& tables,
                     const Ranking& ranking, const WriteThreads& w = {});

// Method 2a first-high (rank 1) or nth-high (rank jnth) file; `rank` is 1-based.
void write_method2a_file(OutFile& f, std::int32_t rank, double maximum, const std::string& species,
                         const Tables& tables, const Ranking& ranking, const WriteThreads& w = {});

// 98th percentile by receptor file.
void write_percentile_file(OutFile& f, const std::string& species, const Method2b& m2b);

}  // namespace dv98
