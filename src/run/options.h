// The run options: species, contribution threshold and QA answer, from "nephel_options.txt".
#pragma once

#include <string>

#include "base/value_columns.h"
#include "run/diagnostics.h"

namespace dv98 {

struct RunOptions {
  Species species;  // the analysed value column and its spelling as read
  double threshold = 0.0;
  std::string answer = std::string(1, '\0');
  bool qa() const { return answer == "y"; }
};

// A stop of the program's own: the console lines are written, the run ends with `status`.
struct RunStop {
  int status;
};

inline constexpr const char* kOptionsFile = "nephel_options.txt";

// Reads the options file, writes the dialogue and applies the three tests in order. Throws
// RunStop when a test fails and FileLayerError when the file cannot be read to its third value.
// `path` is the options file's path (in a run directory of a study, under it).
RunOptions read_run_options(Terminal& term, const std::string& path = kOptionsFile);

}  // namespace dv98
