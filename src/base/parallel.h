// Work spread over a run's threads: parallel_for(threads, n, fn) calls fn(i) once for every i
// in [0, n), on up to `threads` threads (the calling thread among them), and returns when all
// calls have ended. Calls take their indices in increasing order from a shared counter, so
// early indices start first. When calls throw, the exception of the lowest index that threw
// is rethrown once all have ended; indices not yet taken are skipped after a throw. Where the
// system cannot start as many threads, the calls run on those it started.
//
// parallel_for_with(threads, n, make, fn) is the same with a state of each thread's own (its
// buffers, say): each thread makes it with make() before it takes an index, and calls
// fn(state, i). A helper thread whose state cannot be had (std::bad_alloc) takes no index,
// as a thread that cannot be started: the work goes to the others. The calling thread makes
// its state first, and its failure is the call's, as on one thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace dv98 {

template <class Make, class Fn>
void parallel_for_with(unsigned threads, std::size_t n, Make&& make, Fn&& fn) {
  if (n == 0) return;
  auto own = make();
  if (threads <= 1 || n == 1) {
    for (std::size_t i = 0; i < n; ++i) fn(own, i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex m;
  std::exception_ptr first;
  std::size_t first_index = n;
  auto work = [&](auto& state) {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= n) return;
      try {
        fn(state, i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(m);
        if (i < first_index) {
          first_index = i;
          first = std::current_exception();
        }
        failed.store(true, std::memory_order_relaxed);
      }
    }
  };
  auto helper = [&] {
    std::optional<decltype(make())> state;
    try {
      state.emplace(make());
    } catch (const std::bad_alloc&) {
      return;  // no buffers for this thread: the others take its share
    }
    work(*state);
  };
  const std::size_t helpers = std::min<std::size_t>(threads, n) - 1;
  {
    std::vector<std::jthread> pool;
    try {
      pool.reserve(helpers);
      for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(helper);
    } catch (const std::system_error&) {
      // A thread the system cannot start (its stack is memory too): the work goes to the
      // threads that started, the calling one at least, with the same results.
    } catch (const std::bad_alloc&) {
    }
    work(own);
  }  // the jthreads join here
  if (first) std::rethrow_exception(first);
}

template <class Fn>
void parallel_for(unsigned threads, std::size_t n, Fn&& fn) {
  struct None {};
  parallel_for_with(
      threads, n, [] { return None{}; }, [&](None&, std::size_t i) { fn(i); });
}

// The blocks parallel_blocks splits [0, n) into: about four per thread, so that uneven blocks
// even out, and none smaller than `min_block` (at least 1). One block for one thread.
inline std::size_t block_count(unsigned threads, std::size_t n, std::size_t min_block) {
  if (threads <= 1 || n == 0) return n == 0 ? 0 : 1;
  const std::size_t by_size = n / std::max<std::size_t>(min_block, 1);
  return std::clamp<std::size_t>(by_size, 1, std::size_t{threads} * 4);
}

// Calls fn(b, begin, end) for the consecutive blocks b of [0, n) that block_count gives, on up
// to `threads` threads; the blocks cover [0, n) in order, so results kept by block join up in
// the order of a single pass.
template <class Fn>
void parallel_blocks(unsigned threads, std::size_t n, std::size_t min_block, Fn&& fn) {
  const std::size_t blocks = block_count(threads, n, min_block);
  parallel_for(threads, blocks,
               [&](std::size_t b) { fn(b, n * b / blocks, n * (b + 1) / blocks); });
}

// The same with a state of each thread's own, as parallel_for_with: fn(state, b, begin, end).
template <class Make, class Fn>
void parallel_blocks_with(unsigned threads, std::size_t n, std::size_t min_block, Make&& make,
                          Fn&& fn) {
  const std::size_t blocks = block_count(threads, n, min_block);
  parallel_for_with(threads, blocks, make, [&](auto& state, std::size_t b) {
    fn(state, b, n * b / blocks, n * (b + 1) / blocks);
  });
}

// A task that runs beside the calling thread: started at construction (on a thread of its
// own when `beside` is true, else at once, its exception thrown from the constructor),
// finished by finish(), which waits for it and rethrows its exception. A task not finished
// is waited for at destruction and its exception dropped. Where the system cannot start a
// thread, the task runs at once.
class Background {
 public:
  template <class Fn>
  Background(bool beside, Fn&& fn) {
    if (beside) {
      try {
        thread_ = std::jthread([this, fn] {
          try {
            fn();
          } catch (...) {
            error_ = std::current_exception();
          }
        });
        return;
      } catch (const std::system_error&) {
        // no thread to be had: the task runs here
      }
    }
    fn();
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  void finish() {
    if (thread_.joinable()) thread_.join();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  std::exception_ptr error_;
  std::jthread thread_;  // last: joined before error_ goes
};

}  // namespace dv98
