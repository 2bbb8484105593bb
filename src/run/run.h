// One run of the program in the working directory: the phases in their fixed order.
#pragma once

#include <cstddef>
#include <string>

#include "files/out_file.h"
#include "run/diagnostics.h"
#include "summary/study_summary.h"

namespace dv98 {

struct RunExtras {
  bool html = false;  // also write the HTML view of the results
  // Also compute the results year by year (the page does in any case), and note them in the
  // row for the summary's year rows.
  bool by_year = false;
  // The run's directory: "" for the working directory, else a path ending in '/' that every
  // file name of the run starts with, in what it opens and in its messages.
  std::string dir;
  // Where the run notes what a study's summary shows of it (its name, species, threshold,
  // results and files), as far as it gets; the message and warnings are the caller's.
  StudyRow* row = nullptr;
  const char* version = "";  // dv98's version, which the page shows
  // The threads the run may use for its reading, statistics and writing; 1 is the run on
  // the calling thread alone.
  unsigned threads = 1;
  // The least body of a large file that several threads write in parts (tests set it low,
  // so that small files take that path too).
  std::size_t parts_min_bytes = WriteThreads{}.min_bytes;
};

// Runs every phase and returns the exit status: 0 for the normal end, 1 for the program's own
// stops, 2 for failures of the file or storage layer.
int run_program(Terminal& term, const RunExtras& extras = {});

}  // namespace dv98
