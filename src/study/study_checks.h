// The refusals a study makes before any run starts, for what is sure to fail or to destroy a
// file: a run directory that is not there, and a summary file that is one of a run's files.
// Each check only looks (stat, lstat, readlink, directory listings): it creates, opens for
// writing or truncates nothing.
#pragma once

#include <string>
#include <vector>

#include "study/arguments.h"

namespace dv98 {

// False, with one line in `error` (without the program's name), when a run directory does
// not exist or is not a directory: the line names the first such one, counts the others and
// says that paths are taken from the directory dv98 started in, naming it.
bool run_directories_present(const std::vector<std::string>& dirs, std::string& error);

// False, with one line in `error`, when a summary file would be written over a file of a run:
// its input or options file (the same file, also through a link), or a name under which the
// run writes its results (an earlier run's file there, or one the run may create).
bool summaries_apart_from_runs(const std::vector<SummaryFile>& summaries,
                               const std::vector<std::string>& dirs, std::string& error);

}  // namespace dv98
