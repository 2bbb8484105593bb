// The run options: species, contribution threshold and QA answer, from "nephel_options.txt".
#pragma once

#include <string>

#include "run/diagnostics.h"

namespace dv98 {

struct RunOptions {
  std::string species = std::string(3, '\0');  // three characters exactly as read
  double threshold = 0.0;
  std::string answer = std::string(1, '\0');
  int ispec = 0;  // 1..kValueColumns: which value column of a record is analysed
  bool qa() const { return answer == "y"; }
};

// A stop of the program's own: the console lines are written, the run ends with `status`.
struct RunStop {
  int status;
};

inline constexpr const char* kOptionsFile = "nephel_options.txt";

// The value column of an accepted species code, 0 for any other code.
int species_column(const std::string& species);

// The species code of a value column 1..7 (ALL, SO4, NO3, OC, EC, PMC, PMF), whatever
// spelling selected it; "" for any other column.
std::string species_code(int column);

// Reads the options file, writes the dialogue and applies the three tests in order. Throws
// RunStop when a test fails and FileLayerError when the file cannot be read to its third value.
// `path` is the options file's path (in a run directory of a study, under it).
RunOptions read_run_options(Terminal& term, const std::string& path = kOptionsFile);

}  // namespace dv98
