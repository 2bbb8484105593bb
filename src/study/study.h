// A study: the runs of many run directories in one call, at most N at once, each in a child
// process of its own, with their console blocks in the order given and a summary file.
#pragma once

#include <cstddef>
#include <utility>

#include "study/arguments.h"

namespace dv98 {

// The runs of `part` among `runs` runs, contiguous and by their count: the half-open range
// [first, last) of 0-based indices, first = floor((K - 1) * runs / N) and
// last = floor(K * runs / N). The N parts hold every run once, in order; a part may be empty.
std::pair<std::size_t, std::size_t> part_runs(std::size_t runs, const StudyPart& part);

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
//
// With a baseline, each run's improvements over it go into the summaries (improvements.h);
// the baseline is checked against the sample sheet before any run. With a part, only that
// part of the runs is run, and the summaries hold its rows alone (none, for a part that gets
// no run: the summaries then hold no rows and the status is 0).
int run_study(const Arguments& args, const char* version);

}  // namespace dv98
