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

  void queue(std::function<Result()> job) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_.push_back(Slot{std::move(job), std::nullopt});
      wake = idle_ > 0;
    }
    if (wake) wake_workers_.notify_one();
  }

  // The result of the oldest job queued and not yet taken (there must be one).
  Result next() {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_.front();
    if (threads_.empty()) {
      ++started_;
      lock.unlock();
      Result r = slot.job();
      lock.lock();
      slots_.pop_front();
      --started_;
      return r;
    }
    if (!slot.result) {
      taker_waiting_ = true;
      result_ready_.wait(lock, [&] { return slot.result.has_value(); });
      taker_waiting_ = false;
    }
    Result r = std::move(*slot.result);
    slots_.pop_front();
    --started_;  // the front slot had been started
    return r;
  }

 private:
  struct Slot {
    std::function<Result()> job;
    std::optional<Result> result;
  };

  // Workers take the jobs in queue order, so the started ones are always the first `started_`.
  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      if (!stopping_ && started_ == slots_.size()) {
        ++idle_;
        wake_workers_.wait(lock, [&] { return stopping_ || started_ < slots_.size(); });
        --idle_;
      }
      if (stopping_) return;
      Slot* slot = &slots_[started_++];
      lock.unlock();
      Result r = slot->job();
      lock.lock();
      // The slot stays in the queue until its result is taken: the deque keeps it in place.
      slot->result = std::move(r);
      if (taker_waiting_ && slot == &slots_.front()) result_ready_.notify_one();
    }
  }

  std::size_t window_;
  mutable std::mutex mutex_;
  std::condition_variable wake_workers_;
  std::condition_variable result_ready_;
  std::deque<Slot> slots_;
  std::size_t started_ = 0;  // slots at the front whose jobs have been started
  unsigned idle_ = 0;        // workers waiting for a job
  bool taker_waiting_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qfmkdisc
