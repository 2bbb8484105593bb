// The progress line of a study, kept up to date on standard error when that is a terminal:
// how many runs are done of all, how many failed, the time elapsed and the time likely left.
#pragma once

#include <cstddef>
#include <string>

namespace dv98 {

struct StudyProgress {
  std::size_t done = 0;    // runs ended
  std::size_t total = 0;   // runs of the study
  std::size_t failed = 0;  // runs ended with a status other than 0
  double elapsed = 0.0;    // seconds since the study began
};

// "dv98: 3 of 12 runs done, 1 failed, 0:42 elapsed, about 1:52 left". The time left is the
// elapsed time per run done times the runs still to do ("time left unknown" before the first
// run is done); times are M:SS, or H:MM:SS from an hour on. The line is cut to `width`
// characters when it is longer (0: not cut).
std::string progress_text(const StudyProgress& p, std::size_t width);

// The columns of the terminal behind `fd`, 0 when it does not say.
std::size_t terminal_columns(int fd);

}  // namespace dv98
