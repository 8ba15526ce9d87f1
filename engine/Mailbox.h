// Events from a run's workers to whoever drives the run (the archiver's window, a test): a
// queue and one "latest value wins" number (a gauge), under one lock. Put never blocks beyond
// the lock, so a worker never waits for the reader.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

template <typename Event>
class Mailbox {
 public:
  Mailbox() = default;
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  // Worker side.
  void Put(Event event) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      events_.push_back(std::move(event));
    }
    wake_.notify_all();
  }
  void SetGauge(int value) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (value == gauge_) return;
      gauge_ = value;
      gaugeChanged_ = true;
    }
    wake_.notify_all();
  }

  // Reader side: moves the waiting events into *events (appended) and gives the gauge when it
  // changed since the last Take (else -1).
  int Take(std::vector<Event>* events) {
    std::lock_guard<std::mutex> hold(lock_);
    for (Event& e : events_) events->push_back(std::move(e));
    events_.clear();
    int gauge = gaugeChanged_ ? gauge_ : -1;
    gaugeChanged_ = false;
    return gauge;
  }
  // Until something waits, or `timeout` passed.
  void Wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(lock_);
    wake_.wait_for(hold, timeout, [this] { return !events_.empty() || gaugeChanged_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<Event> events_;
  int gauge_ = -1;
  bool gaugeChanged_ = false;
};

}  // namespace engine
