// The process pool: children started at most N at once, each with its console captured;
// their ends and the interrupting signals are waited for with those signals held, so that
// none is lost; the blocks are shown whole, in the order given. A child ends when the pool's
// process ends, and a child that cannot be started is that run's failure, not the pool's.
#include "study/process_pool.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

#include "base/errors.h"
#include "run/diagnostics.h"

namespace dv98 {

bool read_back(int fd, std::string& text) {
  text.clear();
  char buf[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
}

namespace {

int memory_file(const char* name) { return ::memfd_create(name, MFD_CLOEXEC); }

struct Child {
  pid_t pid = -1;
  int out = -1;  // the run's standard output, or -1 where it writes to ours
  int err = -1;
  int handed = -1;
  bool done = false;
  ChildEnd end;
};

void close_files(Child& c) {
  for (int* fd : {&c.out, &c.err, &c.handed}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// The signal that ends a child when the pool's process ends: SIGTERM, so that the run ends
// as an interrupted one, unless it ignores SIGTERM.
int parent_death_signal() {
  struct sigaction act {};
  if (::sigaction(SIGTERM, nullptr, &act) == 0 && (act.sa_flags & SA_SIGINFO) == 0 &&
      act.sa_handler == SIG_IGN) {
    return SIGKILL;
  }
  return SIGTERM;
}

// Starts child `i`; "" once it runs, else why it could not be started (its files are closed).
std::string start(std::vector<Child>& children, std::size_t i, const ChildWork& work,
                  bool own_console, const sigset_t& mask) {
  Child& c = children[i];
  if (!own_console) {
    c.out = memory_file("dv98-stdout");
    c.err = c.out < 0 ? -1 : memory_file("dv98-stderr");
  }
  c.handed = (!own_console && c.err < 0) ? -1 : memory_file("dv98-row");
  if (c.handed < 0) {
    const std::string why = std::string("no file for its output: ") + std::strerror(errno);
    close_files(c);
    return why;
  }
  const pid_t parent = ::getpid();
  c.pid = ::fork();
  if (c.pid < 0) {
    const std::string why = std::string("no process for it: ") + std::strerror(errno);
    close_files(c);
    return why;
  }
  if (c.pid == 0) {
    // The run ends with the study's process, also when that one is killed: a run left
    // behind would go on writing its files unseen. A parent that ended before the request
    // was made is seen by the parent's change.
    ::prctl(PR_SET_PDEATHSIG, parent_death_signal());
    if (::getppid() != parent) ::_exit(2);
    // The other runs' console files are theirs alone.
    for (std::size_t k = 0; k < children.size(); ++k) {
      if (k != i) close_files(children[k]);
    }
    // The run takes signals as the process did before the pool held them: a SIGINT that
    // came meanwhile is delivered now, and ends it.
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (!own_console) {
      ::dup2(c.out, STDOUT_FILENO);
      ::dup2(c.err, STDERR_FILENO);
    }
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
  return "";
}

// What was read back into `text`; the reason in `why` when a read failed.
void take_back(int fd, std::string& text, std::string& why) {
  if (!read_back(fd, text)) why = std::strerror(errno);
}

void finish(Child& c, int wait_status) {
  c.done = true;
  c.end.wait_status = wait_status;
  take_back(c.handed, c.end.handed, c.end.handed_unread);
  if (c.out >= 0) {
    take_back(c.out, c.end.out, c.end.console_unread);
    if (c.end.console_unread.empty()) take_back(c.err, c.end.err, c.end.console_unread);
  }
  close_files(c);
}

// The signals the pool takes in turn instead of by their actions: a child's end (SIGCHLD),
// and SIGINT and SIGTERM unless they were ignored when the pool began. They are blocked
// while the pool runs and waited for with sigtimedwait, so that no signal is lost between a
// look at the children and the wait; the mask is restored at the end.
class HeldSignals {
 public:
  HeldSignals() {
    sigemptyset(&held_);
    sigemptyset(&interrupts_);
    sigaddset(&held_, SIGCHLD);
    for (const int sig : {SIGINT, SIGTERM}) {
      struct sigaction act {};
      if (::sigaction(sig, nullptr, &act) == 0 && (act.sa_flags & SA_SIGINFO) == 0 &&
          act.sa_handler == SIG_IGN) {
        continue;  // the caller asked for it to be ignored (as for a background job)
      }
      sigaddset(&held_, sig);
      sigaddset(&interrupts_, sig);
    }
    ::sigprocmask(SIG_BLOCK, &held_, &before_);
  }
  ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  const sigset_t& before() const { return before_; }

  // The interrupting signal that is pending (taking it), or 0.
  int pending_interrupt() {
    const timespec now{0, 0};
    for (;;) {
      const int sig = ::sigtimedwait(&interrupts_, nullptr, &now);
      if (sig > 0) return sig;
      if (errno != EINTR) return 0;
    }
  }

  // Waits for one of the held signals, at most `seconds` (forever when negative); the
  // signal taken, or 0 when the time ran out.
  int wait(int seconds) {
    const timespec limit{seconds, 0};
    const int sig = ::sigtimedwait(&held_, nullptr, seconds < 0 ? nullptr : &limit);
    return sig > 0 ? sig : 0;
  }

  // After an interruption, SIGINT and SIGTERM take their actions again: a second one ends the
  // process at once.
  void release_interrupts() { ::sigprocmask(SIG_UNBLOCK, &interrupts_, nullptr); }

 private:
  sigset_t held_;
  sigset_t interrupts_;
  sigset_t before_;
};

// The progress line on standard error, rewritten in place.
class ProgressLine {
 public:
  explicit ProgressLine(const ProgressText& text) : text_(text) {}
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void draw() {
    if (!text_) return;
    const std::string line = text_();
    std::string put = "\r";
    put += line;
    if (line.size() < shown_) {
      // Blanks over the rest of the longer line before, and back to the new line's end.
      put.append(shown_ - line.size(), ' ');
      put.append(shown_ - line.size(), '\b');
    }
    write_fd(STDERR_FILENO, put);
    shown_ = line.size();
  }

  void clear() {
    if (shown_ == 0) return;
    std::string put(shown_ + 2, ' ');
    put.front() = '\r';
    put.back() = '\r';
    write_fd(STDERR_FILENO, put);
    shown_ = 0;
  }

 private:
  const ProgressText& text_;
  std::size_t shown_ = 0;  // the length of the line on the terminal
};

}  // namespace

PoolEnd run_children(const std::vector<std::string>& names, std::size_t jobs, const ChildWork& work,
                     const ChildEnded& ended, const ProgressText& progress) {
  const std::size_t n = names.size();
  const bool own_console = n == 1;
  std::vector<Child> children(n);
  PoolEnd result;
  result.started.assign(n, false);
  HeldSignals signals;
  ProgressLine line(progress);
  std::size_t next = 0;
  std::size_t running = 0;
  std::size_t at_once = jobs;  // fewer after a child could not be started
  std::size_t shown = 0;
  const auto interrupt = [&](int sig) {
    result.interrupt = sig;
    signals.release_interrupts();
    for (const Child& c : children) {
      if (c.pid > 0 && !c.done) ::kill(c.pid, sig);
    }
  };
  // Each run's block, whole and in the order given, once the runs before it are shown.
  const auto show_ended = [&] {
    if (shown < n && children[shown].done) line.clear();
    while (shown < n && children[shown].done) {
      const Child& c = children[shown];
      if (!own_console) {
        write_fd(STDOUT_FILENO, "==> " + names[shown] + " <==\n" + c.end.out);
        write_fd(STDERR_FILENO, c.end.err);
      }
      ++shown;
    }
  };
  try {
    line.draw();
    for (;;) {
      // An interruption is taken before the ends of children it may have caused (a Ctrl-C
      // reaches the whole process group).
      if (result.interrupt == 0) {
        if (const int sig = signals.pending_interrupt(); sig != 0) interrupt(sig);
      }
      if (result.interrupt == 0) {
        while (running < at_once && next < n) {
          const std::size_t i = next++;
          result.started[i] = true;
          Child& c = children[i];
          c.end.not_started = start(children, i, work, own_console, signals.before());
          if (c.end.not_started.empty()) {
            ++running;
            continue;
          }
          // It ends here, unstarted; from now on no more run at once than run now (at least
          // one), so that the next ones start as the running ones end and give back what
          // this one lacked.
          c.done = true;
          c.end.wait_status = 2 << 8;  // as waitpid gives an exit status of 2
          ended(i, c.end);
          if (own_console) write_fd(STDERR_FILENO, c.end.err);
          at_once = std::max<std::size_t>(running, 1);
          if (running > 0) break;
        }
      }
      if (running == 0) {
        if (next < n && result.interrupt == 0) continue;
        break;
      }
      int wait_status = 0;
      const pid_t pid = ::waitpid(-1, &wait_status, result.interrupt != 0 ? 0 : WNOHANG);
      if (pid < 0) {
        if (errno == EINTR) continue;
        throw FileLayerError(std::string("cannot wait for a run: ") + std::strerror(errno));
      }
      if (pid == 0) {
        // No child has ended yet: wait for one to end, for an interruption, or for the next
        // second of the progress line.
        const int sig = signals.wait(progress ? 1 : -1);
        if (sig == SIGINT || sig == SIGTERM) {
          interrupt(sig);
        } else if (sig == 0) {
          line.draw();
        }
        continue;
      }
      for (std::size_t i = 0; i < n; ++i) {
        Child& c = children[i];
        if (c.pid != pid || c.done) continue;
        finish(c, wait_status);
        c.end.interrupt = result.interrupt;
        --running;
        const std::size_t err_before = c.end.err.size();
        ended(i, c.end);
        // With its own console, what the parent adds goes out at once.
        if (own_console) write_fd(STDERR_FILENO, c.end.err.substr(err_before));
      }
      show_ended();
      line.draw();
    }
    show_ended();
    line.clear();
    // A signal after the last run ended still asks for an interrupted study's end.
    if (result.interrupt == 0) result.interrupt = signals.pending_interrupt();
  } catch (const FileLayerError&) {
    line.clear();
    while (running > 0 && ::waitpid(-1, nullptr, 0) > 0) --running;
    throw;
  }
  return result;
}

int cores_available() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace dv98
