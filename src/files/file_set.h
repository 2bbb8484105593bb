// The output file set: names built from the input's name line and the species, and the
// files opened in their fixed order.
#pragma once

#include <string>
#include <vector>

#include "base/value_columns.h"
#include "files/out_file.h"

namespace dv98 {

// Position of the last non-blank among the first 50 characters (position 1 always counts).
int name_length(const std::string& text);

// The name prefix: the name line without its last four characters (counted back from its last
// non-blank within 50 columns), leading blanks dropped, "CALPOST" when nothing is left, and
// every character that could lead out of the working directory written as '_'.
std::string name_prefix(const std::string& hdrname);

struct FileSet {
  OutFile unranked;    // "_dv_unranked_"        QA
  OutFile ranked;      // "_dv_ranked_"          QA
  OutFile top37;       // "_dv_top37_"           QA
  OutFile nth_high;    // "_Method2a_nth-High_"  QA
  OutFile p98;         // "_dv_98th_"            QA
  OutFile first_high;  // "_Method2a_1st-High_"  QA
  OutFile report;      // "_dv_report_"
  OutFile method1;     // "_Method1_1st-High_"
};

// The name of a file of the set: the prefix, the file's own part (e.g. "_dv_report_"), the
// species part (Species::part) and ".txt".
std::string file_set_name(const std::string& hdrname, const Species& species, const char* part);

// The names of the files open_file_set() opens, in its order.
std::vector<std::string> file_set_names(const std::string& hdrname, const Species& species,
                                        bool qa);

// Opens the files of the run in their order, in the directory `dir` ("" or ending in '/');
// throws FileLayerError when one cannot be created.
void open_file_set(FileSet& files, const std::string& hdrname, const Species& species, bool qa,
                   const std::string& dir = "");

// Writes out and closes every file but the summary report, so that a failure to write or
// finish any of them (a close can report a deferred write error) shows before the report's
// results are written.
void close_all_but_report(FileSet& files);

// Writes out and closes every open file, the summary report last.
void close_file_set(FileSet& files);

// After a failure: closes every file, each keeping what can still be written to it.
void close_file_set_quietly(FileSet& files) noexcept;

}  // namespace dv98
