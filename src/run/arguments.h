// The command line: `dv98 [--html] [--jobs N | -j N] [--threads N | -t N] [--summary FILE]
// [DIR ...]`, or
// `dv98 --help` / `dv98 --version` alone.
#pragma once

#include <string>
#include <vector>

namespace dv98 {

enum class SummaryForm { kNone, kCsv, kJson, kHtml };

struct Arguments {
  bool help = false;
  bool version = false;
  bool html = false;
  int jobs = 0;  // 0: as many runs at once as the process has cores
  // The threads of each run; 0: the process's cores shared among the runs it has at once.
  int threads = 0;
  std::string summary;  // the summary file, relative to where dv98 was started
  SummaryForm summary_form = SummaryForm::kNone;
  std::vector<std::string> dirs;  // the run directories, in the order given
};

// Reads the arguments after the program name. False, with a one-line message in `error`
// (without the program's name), for an unknown or repeated option, a missing or malformed
// value, a summary file with an unknown ending, or a directory given twice. Directories are
// told apart by their lexical form (a trailing '/' or "./" does not make another directory).
bool parse_arguments(const std::vector<std::string>& args, Arguments& out, std::string& error);

}  // namespace dv98
