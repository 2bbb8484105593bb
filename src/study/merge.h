// The merge of a study's parts: the CSV summaries that calls over parts of its runs wrote,
// read and written again as the summaries of one call over all of them.
#pragma once

#include "study/arguments.h"

namespace dv98 {

// Reads every part the arguments name (their `dirs`), in order, and writes each summary asked
// for with the runs of all parts: the rows in the order of the parts, each file as one call
// over all the runs writes it. Every part is read and checked before anything is written; a
// part that cannot be read, is not a whole CSV summary of this dv98, differs from the first
// in its columns or options, or holds a run directory another part holds, is refused with one
// line on standard error naming it, and status 2. With a baseline, the improvements are
// worked out from the merged runs, as one call with it does. Returns the status that one call would
// have returned: the highest status of the runs, or 2 where a summary cannot be written.
int run_merge(const Arguments& args, const char* version);

}  // namespace dv98
