/*
 * Forks one child for each name and has it leave its results in memory files that parent and child
 * share by descriptor. The parent's loop fills the free slots, waits for whichever child ends
 * first, reads its files back, lets the caller look at the result, then prints the blocks whose
 * turn has come. The wait takes any child of the process, so the caller must have no other
 * children running meanwhile.
 */
#include "run/process_pool.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/errors.h"
#include "run/diagnostics.h"

namespace dv98 {
namespace {

// Everything written to the file behind `fd`, from its start.
std::string read_back(int fd) {
  std::string text;
  char buf[65536];
  off_t at = 0;
  for (;;) {
    // Reads at an explicit offset because the descriptor shares its file position with the child,
    // whose writes have moved it to the end.
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

// A memory file, unlike a pipe, never fills up and blocks a child while the parent is waiting for
// another one.
int memory_file(const char* name) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw FileLayerError(std::string("cannot make room for a run's output: ") +
                                   std::strerror(errno));
  return fd;
}

struct Child {
  pid_t pid = -1;
  int out = -1;  // the run's standard output, or -1 where it writes to ours
  int err = -1;
  int handed = -1;
  bool done = false;
  ChildEnd end;
};

void start(Child& c, std::size_t i, const ChildWork& work, bool own_console) {
  if (!own_console) {
    c.out = memory_file("dv98-stdout");
    c.err = memory_file("dv98-stderr");
  }
  c.handed = memory_file("dv98-row");
  c.pid = ::fork();
  if (c.pid < 0) throw FileLayerError(std::string("cannot start a run: ") + std::strerror(errno));
  if (c.pid == 0) {
    if (!own_console) {
      ::dup2(c.out, STDOUT_FILENO);
      ::dup2(c.err, STDERR_FILENO);
    }
    // Stands as the exit status when the work runs out of memory before returning one.
    int status = 2;
    try {
      std::string handed;
      status = work(i, handed);
      write_fd(c.handed, handed);
    } catch (const std::bad_alloc&) {
      // The parent finds nothing handed over: it reports the run as ended without it.
    }
    ::_exit(status);
  }
}

// Call only after the child has been reaped, when its files are complete.
void finish(Child& c, int wait_status) {
  c.done = true;
  c.end.wait_status = wait_status;
  c.end.handed = read_back(c.handed);
  ::close(c.handed);
  if (c.out >= 0) {
    c.end.out = read_back(c.out);
    c.end.err = read_back(c.err);
    ::close(c.out);
    ::close(c.err);
  }
}

}  // namespace

void run_children(const std::vector<std::string>& names, std::size_t jobs, const ChildWork& work,
                  const ChildEnded& ended) {
  const std::size_t n = names.size();
  const bool own_console = n == 1;
  std::vector<Child> children(n);
  std::size_t next = 0;
  std::size_t running = 0;
  std::size_t shown = 0;
  try {
    // With three names and two jobs, if child 1 ends first its block is held and child 2 starts;
    // once child 0 ends, blocks 0 and 1 are printed together.
    while (shown < n) {
      while (running < jobs && next < n) {
        start(children[next], next, work, own_console);
        ++next;
        // Counted only after start returns, so a failed fork is not waited for in the handler
        // below.
        ++running;
      }
      int wait_status = 0;
      const pid_t pid = ::waitpid(-1, &wait_status, 0);
      if (pid < 0) {
        if (errno == EINTR) continue;
        throw FileLayerError(std::string("cannot wait for a run: ") + std::strerror(errno));
      }
      for (std::size_t i = 0; i < n; ++i) {
        Child& c = children[i];
        // The system may give a reaped child's pid to a later one, so finished entries are passed
        // over.
        if (c.pid != pid || c.done) continue;
        finish(c, wait_status);
        --running;
        const std::size_t err_before = c.end.err.size();
        ended(i, c.end);
        // With its own console, what the parent adds goes out at once.
        if (own_console) write_fd(STDERR_FILENO, c.end.err.substr(err_before));
      }
      // Each run's block, whole and in the order given, once the runs before it are shown.
      while (shown < n && children[shown].done) {
        const Child& c = children[shown];
        if (!own_console) {
          write_fd(STDOUT_FILENO, "==> " + names[shown] + " <==\n" + c.end.out);
          write_fd(STDERR_FILENO, c.end.err);
        }
        ++shown;
      }
    }
  } catch (const FileLayerError&) {
    while (running > 0 && ::waitpid(-1, nullptr, 0) > 0) --running;
    throw;
  }
}

int cores_available() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask comes first: a process pinned to 2 of 8 cores gets 2.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace dv98
