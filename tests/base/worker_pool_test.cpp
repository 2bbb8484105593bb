// The worker pool: every index of every post called once, the work of a post seen whole once
// wait() returns, a failure given by wait() (or by the next post) and the pool still working
// after it, and the calls made by post itself where the pool has no thread.
#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace dv98 {
namespace {

TEST(WorkerPoolThreads, EveryIndexOfEveryPostOnce) {
  for (const unsigned threads : {0U, 1U, 3U, 8U}) {
    SCOPED_TRACE(threads);
    WorkerPool pool(threads);
    // Plain ints: wait() must make every call's writes visible (TSan checks it).
    std::vector<int> done(64, 0);
    for (std::size_t round = 0; round < 200; ++round) {
      const std::size_t n = round % done.size();
      pool.post(n, [&done](std::size_t i) { ++done[i]; });
      pool.wait();
      for (std::size_t i = 0; i < done.size(); ++i) {
        ASSERT_EQ(done[i], i < n ? 1 : 0) << "round " << round << " index " << i;
        done[i] = 0;
      }
    }
  }
}

TEST(WorkerPoolThreads, AFailureIsGivenOnceAndThePoolGoesOn) {
  for (const unsigned threads : {0U, 2U, 6U}) {
    SCOPED_TRACE(threads);
    WorkerPool pool(threads);
    pool.post(40, [](std::size_t i) {
      if (i == 7) throw std::runtime_error("index " + std::to_string(i));
    });
    try {
      pool.wait();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "index 7");
    }
    pool.wait();  // given once

    // A failure not waited for is given by the next post, which then does not run.
    pool.post(3, [](std::size_t) { throw std::runtime_error("first"); });
    std::atomic<int> calls{0};
    EXPECT_THROW(pool.post(5, [&calls](std::size_t) { ++calls; }), std::runtime_error);
    pool.wait();
    EXPECT_EQ(calls.load(), 0);

    pool.post(5, [&calls](std::size_t) { ++calls; });
    pool.wait();
    EXPECT_EQ(calls.load(), 5);
  }
}

TEST(WorkerPoolThreads, DestroyedWithWorkUnderWayWaitsForIt) {
  std::atomic<int> calls{0};
  {
    WorkerPool pool(4);
    pool.post(100, [&calls](std::size_t) { ++calls; });
  }
  EXPECT_EQ(calls.load(), 100);
}

}  // namespace
}  // namespace dv98
