// dv98: 98th-percentile visibility impact of one emission source from daily delta-deciview
// values. Run with no arguments in the directory holding the two input files, or with run
// directories for a study.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "study/arguments.h"
#include "study/merge.h"
#include "study/study.h"

namespace {

void put(int fd, const std::string& s) {
  if (::write(fd, s.data(), s.size()) < 0) {
    // nothing more can be reported
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  dv98::Arguments parsed;
  std::string error;
  if (!dv98::parse_arguments(args, parsed, error)) {
    put(STDERR_FILENO, "dv98: " + error + "\n");
    return 2;
  }
  if (parsed.help) {
    put(STDOUT_FILENO, dv98::usage_text());
    return 0;
  }
  if (parsed.version) {
    put(STDOUT_FILENO, std::string("dv98 ") + DV98_VERSION + "\n");
    return 0;
  }
  // A file-size limit must show up as a failed write that is reported, not kill the run.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return parsed.merge ? dv98::run_merge(parsed, DV98_VERSION)
                        : dv98::run_study(parsed, DV98_VERSION);
  } catch (const std::bad_alloc&) {
    put(STDERR_FILENO, "dv98: not enough memory for the study\n");
    return 2;
  }
}
