// The process pool under signals: the first SIGINT is passed on to the running child and
// waited out; a second one ends the pool's process at once, even while the child lives on.
#include "study/process_pool.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace dv98 {
namespace {

// Reads one byte within `ms`; -1 when none came.
int read_byte(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, ms) != 1) return -1;
  unsigned char b = 0;
  return ::read(fd, &b, 1) == 1 ? b : -1;
}

int told_fd = -1;  // where the child tells of the signal passed on to it
void tell_signal(int) {
  const char b = 'S';
  if (::write(told_fd, &b, 1) < 0) {
    // the test sees nothing and fails
  }
}

TEST(ProcessPool, ASecondSignalEndsThePoolAtOnce) {
  int ready[2];
  int told[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(told), 0);
  const pid_t pool = ::fork();
  ASSERT_GE(pool, 0);
  if (pool == 0) {
    ::signal(SIGINT, SIG_DFL);
    told_fd = told[1];
    // The child takes the first SIGINT without ending, says so, and waits (at most a while).
    run_children(
        {"one"}, 1,
        [&](std::size_t, std::string&) {
          ::signal(SIGINT, tell_signal);
          ::alarm(30);
          const pid_t me = ::getpid();
          if (::write(ready[1], &me, sizeof me) < 0) return 3;
          for (;;) ::pause();
          return 0;
        },
        [](std::size_t, ChildEnd&) {});
    ::_exit(0);  // the pool returned: the second signal did not end it
  }
  ::close(ready[1]);
  ::close(told[1]);
  pid_t child = -1;
  pollfd p{ready[0], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 20000), 1);
  ASSERT_EQ(::read(ready[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  ASSERT_EQ(::kill(pool, SIGINT), 0);
  // The pool passed the first signal on: the child got it, and the pool now waits for it.
  EXPECT_EQ(read_byte(told[0], 20000), 'S');
  ASSERT_EQ(::kill(pool, SIGINT), 0);
  int st = 0;
  ASSERT_EQ(::waitpid(pool, &st, 0), pool);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGINT) << "wait status " << st;
  // The child outlived the pool; it is no child of the test's, and is ended here.
  ::kill(child, SIGKILL);
  ::close(ready[0]);
  ::close(told[0]);
}

// A run's console and row are read back from their files; a read that fails is told apart
// from an end, so that the study does not show a block cut short as a whole one.
TEST(ProcessPool, AReadBackThatFailsSaysSo) {
  const int fd = ::memfd_create("dv98-test", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string bytes(200000, 'x');
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  std::string text = "before";
  EXPECT_TRUE(read_back(fd, text));
  EXPECT_EQ(text, bytes);  // from the start, whatever the file offset
  ::close(fd);
  // A pipe cannot be read at an offset: the read fails.
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ASSERT_EQ(::write(p[1], "abc", 3), 3);
  errno = 0;
  EXPECT_FALSE(read_back(p[0], text));
  EXPECT_EQ(errno, ESPIPE);
  ::close(p[0]);
  ::close(p[1]);
}

// A SIGINT or SIGTERM that the caller ignores (as a shell does for a background job) does not
// interrupt the pool: the child runs to its end and the pool reports no interruption.
TEST(ProcessPool, ASignalTheCallerIgnoresInterruptsNothing) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t pool = ::fork();
    ASSERT_GE(pool, 0);
    if (pool == 0) {
      ::signal(SIGINT, SIG_DFL);
      ::signal(SIGTERM, SIG_DFL);
      ::signal(sig, SIG_IGN);
      ::alarm(30);
      const PoolEnd end = run_children(
          {"one"}, 1,
          [&](std::size_t, std::string&) {
            // Running: says so, then waits for the test's word to end.
            const char b = 'R';
            if (::write(ready[1], &b, 1) != 1) return 3;
            char w = 0;
            return ::read(go[0], &w, 1) == 1 ? 0 : 4;
          },
          [](std::size_t, ChildEnd&) {});
      // 0: not interrupted and every child started; else the signal that interrupted it.
      ::_exit(end.interrupt == 0 && end.started == std::vector<bool>{true} ? 0
                                                                           : 10 + end.interrupt);
    }
    ::close(ready[1]);
    ::close(go[0]);
    ASSERT_EQ(read_byte(ready[0], 20000), 'R');
    // A signal the pool holds is pending there once kill returns: before the child ends.
    ASSERT_EQ(::kill(pool, sig), 0);
    const char w = 'G';
    ASSERT_EQ(::write(go[1], &w, 1), 1);
    int st = 0;
    ASSERT_EQ(::waitpid(pool, &st, 0), pool);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "wait status " << st;
    ::close(ready[0]);
    ::close(go[1]);
  }
}

}  // namespace
}  // namespace dv98
