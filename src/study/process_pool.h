// The process pool of a study: each run in a child process of its own, at most N at once,
// with the children's console blocks shown whole and in the order given.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace dv98 {

// What a child left behind once it ended.
struct ChildEnd {
  int wait_status = 0;  // as waitpid gives it
  std::string handed;   // the text the child handed to the parent (empty when it gave none)
  std::string out;      // its standard output and error, where they were kept apart
  std::string err;
  // SIGINT or SIGTERM when the pool had been interrupted by it (and had passed it on to this
  // child) before the child ended; 0 otherwise.
  int interrupt = 0;
  // Why the child could not be started (its console files or its process could not be had),
  // or "" for a child that ran. A child that could not be started has exit status 2.
  std::string not_started;
  // Why its standard output and error, or the text it handed over, could not be read back
  // whole, or "" when they were.
  std::string console_unread;
  std::string handed_unread;
};

// The work of child `i`: returns its exit status, and leaves in `handed` the text for the
// parent.
using ChildWork = std::function<int(std::size_t i, std::string& handed)>;
// The parent's look at child `i` as soon as it has ended; it may add lines to `end.err`.
using ChildEnded = std::function<void(std::size_t i, ChildEnd& end)>;
// The text of the progress line, asked for after each child's end and about once a second.
using ProgressText = std::function<std::string()>;

// How the pool's work ended.
struct PoolEnd {
  // SIGINT or SIGTERM when one of them interrupted the pool, 0 when every child ran.
  int interrupt = 0;
  std::vector<bool> started;  // whether child i was started
};

// Runs `work` for every name in a child process, at most `jobs` at once. With more than one
// name, each child's standard output and error are kept and shown once it and every child
// before it have ended: the output under a line "==> NAME <==", then the error. With one,
// the child writes to the parent's own console.
//
// A SIGINT or SIGTERM (unless it was ignored when the pool began) interrupts the pool: it
// starts no more children, passes the signal on to the running ones and waits for them; the
// blocks of the children started are shown as usual, and `ended` is called for each of them.
// From then on a second such signal ends the process at once, by its default action. The
// children run with the signal mask and actions the process had when the pool began.
//
// When `progress` is given, its line is kept on standard error, rewritten in place (carriage
// return, blanks over what is left of the longer line before), taken away while blocks are
// shown, and cleared at the end.
//
// A child that cannot be started (no file or process to be had, as under the limits on open
// files or processes) ends at once, unstarted, with its reason in `not_started`; no more
// children start until one of those running has ended. The children end when the pool's
// process does (also when it is killed): each is sent SIGTERM (SIGKILL where SIGTERM is
// ignored) when its parent ends.
//
// Throws FileLayerError when a child cannot be waited for, once the children started have
// ended.
PoolEnd run_children(const std::vector<std::string>& names, std::size_t jobs, const ChildWork& work,
                     const ChildEnded& ended, const ProgressText& progress = {});

// Everything written to the file behind `fd`, from its start, into `text`; false, with
// errno set, when a read fails.
bool read_back(int fd, std::string& text);

// The cores this process may run on.
int cores_available();

}  // namespace dv98
