// What the tests that start dv98 themselves share: dv98 started with its output on pipes,
// environment variables set for a while, the writing end of a FIFO opened once a run reads
// it, and the children of a process.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/run_dir.h"

namespace dv98::test {

// dv98 started in `dir` with `args` and the environment `envp` (the test's own where null),
// its standard output and error on pipes, SIGINT, SIGTERM and SIGHUP at their default actions
// and no signal blocked, whatever the test runner set; `setup`, where given, runs in the
// child just before dv98 starts. No pid where the pipes cannot be had.
struct Started {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

inline Started start_dv98(const std::string& dir, const std::vector<std::string>& args,
                          char* const* envp = nullptr, void (*setup)() = nullptr) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return {};
  const std::string bin = dv98_binary();
  const std::vector<char*> argv = argv_of(bin, args);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (setup != nullptr) setup();
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (envp != nullptr) {
      ::execve(bin.c_str(), argv.data(), envp);
    } else {
      ::execv(bin.c_str(), argv.data());
    }
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  return {pid, out_pipe[0], err_pipe[0]};
}

// Sets environment variables for the runs started while it lives (the test program runs
// one thread), and restores them after.
class ScopedEnv {
 public:
  explicit ScopedEnv(const std::vector<std::pair<std::string, std::string>>& vars) {
    for (const auto& [k, v] : vars) {
      const char* old = std::getenv(k.c_str());
      old_.emplace_back(k, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(k.c_str(), v.c_str(), 1);
    }
  }
  ~ScopedEnv() {
    for (auto it = old_.rbegin(); it != old_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> old_;
};

// Opens the FIFO for writing once a reader has it open (a run that then waits for its input,
// or is held at a write until the FIFO is closed). -1 when no reader came within a generous
// time.
inline int open_when_read(const std::string& fifo) {
  for (int tries = 0; tries < 3000; ++tries) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != ENXIO) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// The processes whose parent is `parent`, from /proc.
inline std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat;
    try {
      stat = read_file(e.path().string() + "/stat");
    } catch (const std::runtime_error&) {
      continue;  // ended meanwhile
    }
    const std::size_t close = stat.rfind(')');
    int ppid = 0;
    if (close != std::string::npos && std::sscanf(stat.c_str() + close + 2, "%*c %d", &ppid) == 1 &&
        ppid == parent) {
      out.push_back(std::stoi(name));
    }
  }
  return out;
}

}  // namespace dv98::test
