// A study: the runs of many run directories in one call, at most N at once, each in a child
// process of its own, with their console blocks in the order given and a summary file.
#pragma once

#include "study/arguments.h"

namespace dv98 {

// Runs the arguments' directories (with none, the working directory's run, exactly as a call
// without arguments) and writes the summary when one is asked for. Returns the highest exit
// status of the runs, or 2 when the summary cannot be written. `version` is dv98's, which the
// results pages show.
//
// The runs (the working directory's too, when a summary is asked for) go in child processes.
// A SIGINT or SIGTERM while they go on interrupts the study: no more runs
// start, the running ones are passed the signal and waited for, one line on standard error
// names the runs stopped and counts those not started, and the summary holds a row for every
// directory: the finished runs' as usual, the others with status 128 + the signal's number,
// a message that says what became of them and no results. The study then returns 128 + the
// signal's number (130 for SIGINT, 143 for SIGTERM). The files of a finished run are left as
// they are.
int run_study(const Arguments& args, const char* version);

}  // namespace dv98
