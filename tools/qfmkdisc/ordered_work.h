// Jobs run on a few threads whose results are taken back in the order the jobs were queued.
// At most `window` jobs are queued or running at a time, so what their results hold stays
// bounded however many jobs there are. With no threads, each job runs when its result is
// taken, on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qfmkdisc {

template <class Result>
class OrderedWork {
 public:
  OrderedWork(unsigned threads, std::size_t window) : window_(window < 1 ? 1 : window) {
    for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { work(); });
  }
  ~OrderedWork() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_workers_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  bool full() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.size() >= window_;
  }
  bool empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.empty();
  }

  void queue(std::function<Result()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_.push_back(Slot{std::move(job), std::nullopt, false});
    }
    wake_workers_.notify_one();
  }

  // The result of the oldest job queued and not yet taken (there must be one).
  Result next() {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_.front();
    if (threads_.empty()) {
      slot.started = true;
      lock.unlock();
      Result r = slot.job();
      lock.lock();
      slots_.pop_front();
      return r;
    }
    result_ready_.wait(lock, [&] { return slot.result.has_value(); });
    Result r = std::move(*slot.result);
    slots_.pop_front();
    return r;
  }

 private:
  struct Slot {
    std::function<Result()> job;
    std::optional<Result> result;
    bool started = false;
  };

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      Slot* slot = nullptr;
      wake_workers_.wait(lock, [&] {
        if (stopping_) return true;
        for (Slot& s : slots_) {
          if (!s.started) {
            slot = &s;
            return true;
          }
        }
        return false;
      });
      if (stopping_) return;
      slot->started = true;
      lock.unlock();
      Result r = slot->job();
      lock.lock();
      // The slot stays in the queue until its result is taken: the deque keeps it in place.
      slot->result = std::move(r);
      result_ready_.notify_all();
    }
  }

  std::size_t window_;
  mutable std::mutex mutex_;
  std::condition_variable wake_workers_;
  std::condition_variable result_ready_;
  std::deque<Slot> slots_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qfmkdisc
