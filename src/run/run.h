// One run of the program in the working directory: the phases in their fixed order.
#pragma once

#include "run/diagnostics.h"

namespace dv98 {

// Runs every phase and returns the exit status: 0 for the normal end, 1 for the program's own
// stops, 2 for failures of the file or storage layer.
struct RunExtras {
  bool html = false;  // also write the HTML view of the results
  const char* version = "";  // dv98's version, which the page shows
};
int run_program(Terminal& term, const RunExtras& extras = {});

}  // namespace dv98
