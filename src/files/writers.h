// The writers of the QA tables, one per file: unranked values, ranked values, top ranks, the
// two Method 2a files and the 98th percentile by receptor. Each writes its lines in the
// fixed-column layouts, every record ended by CR LF. The summary report and the Method 1 file
// have headers of their own (report_file.h, method1_file.h).
#pragma once

#include <string>

#include "files/out_file.h"
#include "input/tables.h"
#include "stats/methods.h"

namespace dv98 {

// The large files below are formatted on the threads `w` gives, with the same bytes at any
// count.

// Unranked values file: every cell with every value column (the tables keep them all).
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
