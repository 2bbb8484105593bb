// The command line: `dv98 [options] [DIR ...]` or `dv98 [options] --study SHEET.csv`, or
// `dv98 --help` / `dv98 --version` alone. Options in the usual forms of getopt_long:
// `--jobs N`, `--jobs=N`, `-j N`, `-jN`; `--` ends the options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "summary/improvements.h"

namespace dv98 {

enum class SummaryForm { kNone, kCsv, kJson, kHtml };

// A summary file and its form, from its ending (.csv, .json or .html, in any case).
struct SummaryFile {
  std::string path;  // relative to where dv98 was started
  SummaryForm form = SummaryForm::kNone;
};

// One of N contiguous parts of a study's runs (`--part K/N`), 1 <= K <= N.
struct StudyPart {
  int k = 1;
  int n = 1;
};

struct Arguments {
  bool help = false;
  bool version = false;
  bool html = false;
  bool by_year = false;  // a summary row for each year of each run, after the run's row
  int jobs = 0;          // 0: as many runs at once as the process has cores
  int threads = 0;       // the threads of each run; 0: the cores shared among the runs at once
  std::vector<SummaryFile> summaries;      // in the order given, each file once
  std::string study;                       // the sample sheet, or "" for none
  std::vector<std::string> dirs;           // the run directories (with --merge, the parts)
  std::optional<BaselineChoice> baseline;  // the runs' baselines, with --study or --merge
  std::optional<StudyPart> part;           // only this part of the runs
  // Write the summaries from the CSV summaries `dirs` names, in their order, running nothing.
  bool merge = false;
  // Reuse the up-to-date rows of the first CSV or JSON summary file that exists.
  bool resume = false;
};

// A path's lexical form, by which the call tells its directories and files apart: "runs/a/",
// "./runs/a" and "runs//a" are all "runs/a".
std::string path_key(const std::string& dir);

// The summary form of a file name's ending, whatever its case; kNone for any other.
SummaryForm summary_form_of(const std::string& file);

// The text of `dv98 --help`: the forms of the command line, a line or more for each option
// (from the option table), the files and the exit statuses.
std::string usage_text();

// Reads the arguments after the program name. False, with a one-line message in `error`
// (without the program's name), for an unknown, ambiguous or repeated option, a missing or
// malformed value, a number above the option's largest (4096 runs at once or threads of a run),
// --by-year without --summary, a summary file with an unknown ending or given twice, a directory
// given twice, a sheet given with directories, --baseline without --study or not LABEL=VALUE,
// --part not K/N of whole numbers with 1 <= K <= N, or --part with --baseline. Directories and
// summary files are told apart by their lexical form (a trailing '/' or "./" does not make another
// one).
bool parse_arguments(const std::vector<std::string>& args, Arguments& out, std::string& error);

}  // namespace dv98
