// Work made on several threads and taken in order: every piece is taken once, in index order,
// after it was made, and no piece is made in a slot before the slot's last piece was taken.
#include "base/in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace dv98 {
namespace {

TEST(InOrderThreads, TakesEveryPieceOnceInOrderAfterItIsMade) {
  for (const unsigned threads : {1U, 2U, 3U, 8U}) {
    for (const std::size_t slots : {1U, 2U, 5U}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(slots) + " slots");
      const std::size_t n = 200;
      std::vector<long> slot_value(slots, -1);  // what the slot holds: the index made there
      std::vector<std::atomic<int>> made(n);
      std::vector<std::size_t> taken;
      std::atomic<std::size_t> taken_count{0};
      std::atomic<bool> overwritten{false};
      parallel_in_order(
          threads, n, slots,
          [&](std::size_t i, std::size_t slot) {
            // The slot's last piece has been taken: it is free.
            if (slot_value[slot] >= 0 &&
                taken_count.load() <= static_cast<std::size_t>(slot_value[slot])) {
              overwritten = true;
            }
            slot_value[slot] = static_cast<long>(i);
            made[i].fetch_add(1);
          },
          [&](std::size_t i, std::size_t slot) {
            EXPECT_EQ(slot, i % slots);
            EXPECT_EQ(slot_value[slot], static_cast<long>(i));
            EXPECT_EQ(made[i].load(), 1);
            taken.push_back(i);
            taken_count.store(taken.size());
          });
      EXPECT_FALSE(overwritten.load());
      ASSERT_EQ(taken.size(), n);
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(taken[i], i);
    }
  }
}

// A piece that cannot be made stops the work: no piece after it is taken, and the error of
// the lowest index that failed comes back.
TEST(InOrderThreads, AFailureStopsTheTakingAndComesBack) {
  for (const unsigned threads : {1U, 4U}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<std::size_t> taken;
    try {
      parallel_in_order(
          threads, 100, 4,
          [&](std::size_t i, std::size_t) {
            if (i == 37 || i == 60) throw std::runtime_error("piece " + std::to_string(i));
          },
          [&](std::size_t i, std::size_t) { taken.push_back(i); });
      ADD_FAILURE() << "no error came back";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "piece 37");
    }
    EXPECT_LE(taken.size(), 37U);
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
  }
}

}  // namespace
}  // namespace dv98
