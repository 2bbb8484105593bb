// Threads started once and given work many times, where starting threads for each piece of
// work would cost more than the work: post(n, fn) has fn(i) called once for every i in [0, n)
// on the pool's threads and returns at once; wait() returns once every call of the last post
// has ended, and rethrows the exception of the lowest index that threw (indices not yet taken
// are skipped after a throw, as parallel_for does). One post at a time: a post waits for the
// one before it, and rethrows its exception. A pool none of whose threads could be started
// makes the calls in post itself, in order, its exception kept for wait().
//
// Indices are taken under the pool's lock: a post is meant for some tens or hundreds of
// pieces of work, each much longer than taking the lock.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace dv98 {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads) {
    try {
      threads_.reserve(threads);
      for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // fewer threads than asked: the work goes to those that started (or to post itself)
    } catch (const std::bad_alloc&) {
    }
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Waits for the work under way (its exception is dropped), then ends the threads.
  ~WorkerPool() {
    {
      std::unique_lock<std::mutex> lock(m_);
      done_.wait(lock, [&] { return idle(); });
      stop_ = true;
    }
    wake_.notify_all();
    threads_.clear();  // the jthreads join here
  }

  void post(std::size_t n, std::function<void(std::size_t)> fn) {
    wait();
    if (threads_.empty()) {
      for (std::size_t i = 0; i < n; ++i) {
        try {
          fn(i);
        } catch (...) {
          const std::lock_guard<std::mutex> lock(m_);
          error_ = std::current_exception();
          return;
        }
      }
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(m_);
      fn_ = std::move(fn);
      n_ = n;
      next_ = 0;
      failed_ = false;
      error_index_ = n;
    }
    wake_.notify_all();
  }

  void wait() {
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [&] { return idle(); });
    n_ = 0;
    next_ = 0;
    failed_ = false;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

  // The threads that started.
  std::size_t threads() const { return threads_.size(); }

 private:
  // Under m_: no call under way, and none left to take.
  bool idle() const { return running_ == 0 && (next_ >= n_ || failed_); }

  void work() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || (next_ < n_ && !failed_); });
      if (stop_) return;
      const std::size_t i = next_++;
      ++running_;
      lock.unlock();
      try {
        fn_(i);  // fn_ changes only in post, once every call has ended
        lock.lock();
      } catch (...) {
        lock.lock();
        if (i < error_index_) {
          error_index_ = i;
          error_ = std::current_exception();
        }
        failed_ = true;
      }
      --running_;
      if (idle()) done_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable wake_;  // work posted, or the end
  std::condition_variable done_;  // the last call of a post ended
  std::function<void(std::size_t)> fn_;
  std::size_t n_ = 0;        // the calls of the last post
  std::size_t next_ = 0;     // the next index to take
  std::size_t running_ = 0;  // calls under way
  bool failed_ = false;      // a call threw: no more indices are taken
  bool stop_ = false;
  std::exception_ptr error_;
  std::size_t error_index_ = 0;
  std::vector<std::jthread> threads_;  // last: joined before the rest goes
};

}  // namespace dv98
