// dv98: 98th-percentile visibility impact of one emission source from daily delta-deciview
// values. Run with no arguments in the directory holding the two input files, or with run
// directories for a study.
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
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

namespace {

// Under a limit of the address space, what the threads reserve of it would use up the limit
// before the data, and more threads would leave less room for the run: every thread that
// allocates has a malloc arena of its own, which reserves 64 MiB (glibc), and a stack of the
// default size (8 MiB, kept for reuse once the thread ends). The program then keeps to one
// arena and gives its threads stacks of kLimitedStack, ample for its workers, which recurse
// no deeper than a sort; so a run that fits on one thread fits on any number.
constexpr std::size_t kLimitedStack = std::size_t{1} << 20U;

void threads_within_an_address_limit() {
  struct rlimit rl {};
  if (::getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return;
#ifdef M_ARENA_MAX
  ::mallopt(M_ARENA_MAX, 1);
#endif
  pthread_attr_t attr;
  if (::pthread_attr_init(&attr) != 0) return;
  if (::pthread_attr_setstacksize(&attr, kLimitedStack) == 0) ::pthread_setattr_default_np(&attr);
  ::pthread_attr_destroy(&attr);
}

}  // namespace

int main(int argc, char** argv) {
  threads_within_an_address_limit();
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
