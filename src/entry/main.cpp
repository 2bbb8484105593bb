// dv98: 98th-percentile visibility impact of one emission source from daily delta-deciview
// values. Run with no arguments in the directory holding the two input files, or with run
// directories for a study.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/value_columns.h"
#include "study/arguments.h"
#include "study/merge.h"
#include "study/study.h"

namespace {

// The usage names the species codes of the value columns.
static_assert(dv98::kValueColumns == 7, "the usage lists seven species codes");
constexpr const char* kUsage =
    "usage: dv98            (in the directory holding the input files)\n"
    "       dv98 [options] [DIR ...]\n"
    "                       (a study: the run of each DIR, as if started there)\n"
    "       dv98 [options] --study SHEET.csv\n"
    "                       (a study of the run directories a sample sheet names)\n"
    "       dv98 --merge --summary FILE ... PART.csv ...\n"
    "                       (the summaries of a study from those of its parts)\n"
    "       dv98 --help | -h | --version\n"
    "\n"
    "Options (a value also as in --jobs=4 or -j4; -- ends the options):\n"
    "  --html              also write PREFIX_dv_view_SP.html, a page of the results\n"
    "  -j N, --jobs N      run at most N directories at once (default: the cores)\n"
    "  -t N, --threads N   threads of each run (default: the cores shared among\n"
    "                      the runs at once)\n"
    "  --summary FILE      write one row per run to FILE (.csv, .json or .html, in\n"
    "                      any case); may be given several times, each file once\n"
    "  --study SHEET.csv   take the run directories from the sheet's column\n"
    "                      'directory' and copy its other columns, as labels, into\n"
    "                      every summary row of the run\n"
    "  --by-year           after each run's summary row, one row for each year of\n"
    "                      its records (the run's own row has period 'all')\n"
    "  --resume            reuse the rows of the first --summary .csv or .json file\n"
    "                      whose runs are up to date, and run only the others\n"
    "  --merge PART.csv ...\n"
    "                      run nothing: write the --summary files from the CSV\n"
    "                      summaries of parts of a study, in the order given\n"
    "  -h, --help          this text\n"
    "  --version           dv98's version\n"
    "\n"
    "Reads nephel_options.txt (three values: species ALL/SO4/NO3/OC/EC/PMC/PMF,\n"
    "contribution threshold in deciviews, and y or n for the QA files) and\n"
    "deciview24.dat (daily delta-deciview values by receptor from CALPOST).\n"
    "Writes PREFIX_dv_report_SP.txt and PREFIX_Method1_1st-High_SP.txt, and with\n"
    "answer y six QA tables; PREFIX comes from the input's first line, SP is the\n"
    "species. Progress lines go to standard output, warnings and errors to\n"
    "standard error.\n"
    "\n"
    "A study shows each run's console under a line '==> DIR <==' in the order\n"
    "given.\n"
    "\n"
    "Exit status: 0 normal end, 1 the program's own stops (invalid options,\n"
    "no records), 2 a file or storage failure or a refused command line; for a\n"
    "study, the highest of its runs' statuses, or 130 (143) when SIGINT\n"
    "(SIGTERM) interrupted it.\n";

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
    put(STDOUT_FILENO, kUsage);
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
