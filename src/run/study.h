// A study: the runs of many run directories in one call, at most N at once, each in a child
// process of its own, with their console blocks in the order given and a summary file.
#pragma once

#include "run/arguments.h"

namespace dv98 {

// Runs the arguments' directories (with none, the working directory's run, exactly as a call
// without arguments) and writes the summary when one is asked for. Returns the highest exit
// status of the runs, or 2 when the summary cannot be written. `version` is dv98's, which the
// results pages show.
int run_study(const Arguments& args, const char* version);

}  // namespace dv98
