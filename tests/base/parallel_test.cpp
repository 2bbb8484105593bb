// Work spread over threads with a state of each thread's own: a helper thread whose state
// cannot be had takes no work, and the others do all of it, each index once; the calling
// thread's failure to have its state is the call's.
#include "base/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace dv98 {
namespace {

TEST(ParallelForWithThreads, HelpersWithoutTheirStateLeaveTheWorkToTheOthers) {
  const std::thread::id caller = std::this_thread::get_id();
  for (const unsigned threads : {2U, 4U, 16U}) {
    SCOPED_TRACE(threads);
    const std::size_t n = 500;
    std::vector<std::atomic<int>> done(n);
    std::atomic<int> states{0};
    parallel_for_with(
        threads, n,
        [&] {
          // Only the calling thread has room for its buffers.
          if (std::this_thread::get_id() != caller) throw std::bad_alloc();
          ++states;
          return std::vector<int>(8, 0);
        },
        [&](std::vector<int>& own, std::size_t i) {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          ++own[0];
          ++done[i];
        });
    EXPECT_EQ(states.load(), 1);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(done[i].load(), 1) << i;
  }
}

TEST(ParallelForWithThreads, EveryIndexOnceWhateverTheThreadsThatHaveTheirState) {
  // Every other helper fails; the blocks still cover the range in order, each once.
  std::atomic<int> made{0};
  const std::size_t n = 1000;
  std::vector<std::atomic<int>> done(n);
  parallel_blocks_with(
      8, n, 1,
      [&] {
        if (made++ % 2 == 1) throw std::bad_alloc();
        return 0;
      },
      [&](int&, std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) ++done[i];
      });
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(done[i].load(), 1) << i;
}

TEST(ParallelForWithThreads, TheCallingThreadsFailureIsTheCalls) {
  bool called = false;
  EXPECT_THROW(parallel_for_with(
                   4, 10, []() -> int { throw std::bad_alloc(); },
                   [&](int&, std::size_t) { called = true; }),
               std::bad_alloc);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace dv98
