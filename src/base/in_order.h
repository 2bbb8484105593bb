// Work made in parallel and taken in order: parallel_in_order(threads, n, slots, make, take)
// calls make(i, slot) for every i in [0, n) on up to `threads` threads, and take(i, slot) for
// i = 0, 1, ..., n-1 in that order, each once make(i, slot) has ended, with slot = i % slots.
// make(i, slot) starts only once take(i - slots, slot) has ended, so what make leaves in its
// slot stays there until it is taken, and at most `slots` pieces are made ahead of the taking.
// The takes run one at a time, on the thread that made a piece, with no lock held.
//
// When a make or a take throws, nothing more is made or taken: the calls under way end, and
// the exception of the lowest index that threw is rethrown (as parallel_for does).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "base/parallel.h"

namespace dv98 {

template <class Make, class Take>
void parallel_in_order(unsigned threads, std::size_t n, std::size_t slots, Make&& make,
                       Take&& take) {
  if (n == 0) return;
  if (slots == 0) slots = 1;
  if (threads <= 1) {
    for (std::size_t i = 0; i < n; ++i) {
      make(i, i % slots);
      take(i, i % slots);
    }
    return;
  }
  std::mutex m;
  // By slot: where the maker of the slot's next index waits for its take of the one before.
  // Only that maker is woken when a take frees the slot.
  std::vector<std::condition_variable> freed(slots);
  std::size_t taken = 0;                    // the next index to take
  std::vector<std::size_t> made(slots, 0);  // by slot: 1 + the index made there, 0 for none
  bool taking = false;
  bool failed = false;
  auto fail = [&] {
    failed = true;
    for (std::condition_variable& cv : freed) cv.notify_all();
  };
  parallel_for(threads, n, [&](std::size_t i) {
    const std::size_t slot = i % slots;
    {
      std::unique_lock<std::mutex> lock(m);
      freed[slot].wait(lock, [&] { return failed || i < taken + slots; });
      if (failed) return;
    }
    try {
      make(i, slot);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(m);
      fail();
      throw;
    }
    std::unique_lock<std::mutex> lock(m);
    made[slot] = i + 1;
    if (taking) return;  // the thread taking now takes this one when its turn comes
    taking = true;
    while (!failed && taken < n && made[taken % slots] == taken + 1) {
      const std::size_t j = taken;
      lock.unlock();
      try {
        take(j, j % slots);
      } catch (...) {
        lock.lock();
        taking = false;
        fail();
        throw;
      }
      lock.lock();
      ++taken;
      freed[j % slots].notify_all();
    }
    taking = false;
  });
}

}  // namespace dv98
