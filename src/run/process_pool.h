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
};

// The work of child `i`: returns its exit status, and leaves in `handed` the text for the
// parent.
using ChildWork = std::function<int(std::size_t i, std::string& handed)>;
// The parent's look at child `i` as soon as it has ended; it may add lines to `end.err`.
using ChildEnded = std::function<void(std::size_t i, ChildEnd& end)>;

// Runs `work` for every name in a child process, at most `jobs` at once. With more than one
// name, each child's standard output and error are kept and shown once it and every child
// before it have ended: the output under a line "==> NAME <==", then the error. With one,
// the child writes to the parent's own console. Throws FileLayerError when a child cannot be
// started or waited for, once the children started have ended.
void run_children(const std::vector<std::string>& names, std::size_t jobs, const ChildWork& work,
                  const ChildEnded& ended);

// The cores this process may run on.
int cores_available();

}  // namespace dv98
