// dv98: 98th-percentile visibility impact of one emission source from daily delta-deciview
// values. Run with no arguments in the directory holding the two input files.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "run/run.h"

namespace {

constexpr const char* kUsage =
    "usage: dv98            (in the directory holding the input files)\n"
    "       dv98 --html     (also write PREFIX_dv_view_SP.html, a page of the results)\n"
    "       dv98 --help | --version\n"
    "\n"
    "Reads nephel_options.txt (three values: species ALL/SO4/NO3/OC/EC/PMC/PMF,\n"
    "contribution threshold in deciviews, and y or n for the QA files) and\n"
    "deciview24.dat (daily delta-deciview values by receptor from CALPOST).\n"
    "Writes PREFIX_dv_report_SP.txt and PREFIX_Method1_1st-High_SP.txt, and with\n"
    "answer y six QA tables; PREFIX comes from the input's first line, SP is the\n"
    "species. Progress lines go to standard output, warnings and errors to\n"
    "standard error.\n"
    "\n"
    "Exit status: 0 normal end, 1 the program's own stops (invalid options,\n"
    "no records), 2 a file or storage failure.\n";

void put(int fd, const std::string& s) {
  if (::write(fd, s.data(), s.size()) < 0) {
    // nothing more can be reported
  }
}

}  // namespace

int main(int argc, char** argv) {
  dv98::RunExtras extras;
  extras.version = DV98_VERSION;
  if (argc == 2 && std::string(argv[1]) == "--html") {
    extras.html = true;
  } else if (argc > 1) {
    const std::string arg = argv[1];
    if (argc == 2 && arg == "--help") {
      put(STDOUT_FILENO, kUsage);
      return 0;
    }
    if (argc == 2 && arg == "--version") {
      put(STDOUT_FILENO, std::string("dv98 ") + DV98_VERSION + "\n");
      return 0;
    }
    put(STDERR_FILENO, argc > 2 ? std::string("dv98: too many arguments (try dv98 --help)\n")
                                : "dv98: unknown argument '" + arg + "' (try dv98 --help)\n");
    return 2;
  }
  // A file-size limit must show up as a failed write that is reported, not kill the run.
  std::signal(SIGXFSZ, SIG_IGN);
  dv98::Terminal term;
  const int status = dv98::run_program(term, extras);
  term.flush();
  return status;
}
