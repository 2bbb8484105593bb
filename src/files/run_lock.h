// The lock of a run directory: one run at a time writes its files there. The lock is taken on
// the directory itself, so that it adds no file: an exclusive flock, which ends with the
// process (a killed run leaves no stale lock), and beside it a shared POSIX record lock, whose
// holder's process id F_GETLK reports, so that a refused run can name the one at work.
// (A POSIX lock ends when the process closes any descriptor of the directory: nothing in a
// run opens the directory again while it holds the lock.)
//
// Holding the lock, a run removes the temporary files that a killed run left there (named as
// files/temporaries.h says): no live run can own them.
#pragma once

#include <string>

namespace dv98 {

class RunLock {
 public:
  RunLock() = default;
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Takes the lock of `dir` ("" for the working directory, else a path ending in '/') and
  // removes the stale temporaries there. False, with the message in `error`, when another
  // process holds it. Where the directory cannot be opened or locked (a file system without
  // locks), the run goes on without the lock, and leaves stale temporaries alone.
  bool take(const std::string& dir, std::string& error);

  // The directory, open, or -1.
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Removes the run temporaries in `dir` ("" for the working directory); only entries of that
// naming, and only regular files.
void remove_stale_temporaries(const std::string& dir);

}  // namespace dv98
