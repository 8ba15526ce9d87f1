#include "engine/OrderedRun.h"

#include <cstdlib>
#include <exception>
#include <new>

namespace engine {

OrderedRun::OrderedRun(size_t rows, bool rowsMayGrow, Limits limits, size_t workers)
    : rowsMayGrow_(rowsMayGrow), limits_(limits), requestedWorkers_(workers), marks_(rows) {}

OrderedRun::~OrderedRun() {
  // Join must have run: a worker still running would use members that are gone.
  for (std::thread& t : threads_)
    if (t.joinable()) std::abort();
}

size_t OrderedRun::ChooseWorkerCount(size_t requested, size_t rows) {
  size_t n = requested;
  if (n == 0) {
    n = std::thread::hardware_concurrency();
    if (n == 0) n = 1;
    if (rows < n) n = rows;
  }
  return n > 0 ? n : 1;
}

std::string OrderedRun::ExceptionText() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

void OrderedRun::Start() {
  size_t n;
  {
    std::lock_guard<std::mutex> hold(lock_);
    n = ChooseWorkerCount(requestedWorkers_,
                          RowsShareWork() ? static_cast<size_t>(-1) : marks_.size());
    planned_ = n;
    live_ = n;
    // Without rows, and none to come, the run ends as after its last row.
    finished_ = !rowsMayGrow_ && marks_.empty();
  }
  threads_.reserve(n);
  size_t started = 0;
  try {
    for (; started < n; ++started) {
      auto body = [this] { ThreadMain(); };
      threads_.push_back(startThread_ ? startThread_(body) : std::thread(body));
    }
  } catch (...) {
    // The workers already started stop at their next look; those never started leave now.
    FailWithCurrentException();
    LeaveWorkers(n - started);
  }
}

void OrderedRun::ThreadMain() {
  // Nothing escapes a worker: an exception fails the run, and the worker leaves as any other.
  try {
    WorkerMain();
  } catch (...) {
    FailWithCurrentException();
  }
  LeaveWorkers(1);
}

void OrderedRun::LeaveWorkers(size_t count) {
  if (count == 0) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    live_ -= count;
    if (live_ > 0) return;
  }
  // Every worker is out: what is left is this thread's alone.
  try {
    PutEnding();
  } catch (...) {
    // The ending says what it can; the waiting driver is released all the same.
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
  }
  endedWake_.notify_all();
}

bool OrderedRun::WaitEnded(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(lock_);
  return endedWake_.wait_for(hold, timeout, [this] { return ended_; });
}

void OrderedRun::Join() {
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

void OrderedRun::Cancel() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    cancel_.store(true);
  }
  WakeWorkers();
}

void OrderedRun::Fail(const std::string& text) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!failed_) {
      failed_ = true;
      failure_ = text;
    }
    cancel_.store(true);
  }
  WakeWorkers();
}

void OrderedRun::FailWithCurrentException() {
  std::string text;
  try {
    text = ExceptionText();
  } catch (...) {
    text = "out of memory";  // the text itself could not be made
  }
  Fail(text);
}

bool OrderedRun::AddRows(size_t count, const std::function<void()>& append) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (StoppingLocked()) return false;
    append();
    marks_.resize(marks_.size() + count);
  }
  WakeWorkers();
  return true;
}

void OrderedRun::WorkRows(const RowWork& work, const SideWork& side) {
  for (;;) {
    size_t row = kNoRow;
    bool memoryToSpare = false;
    bool sideWork = false;
    {
      std::unique_lock<std::mutex> hold(lock_);
      // Side work comes first. With no row left to claim, a worker waits while rows may still
      // come; with rows to claim, it waits while it would run too far ahead of the head.
      for (;;) {
        if (StoppingLocked()) break;
        if (side && SideWorkWaitingLocked()) {
          sideWork = true;
          break;
        }
        bool rowLeft = nextClaim_ < marks_.size();
        if (rowLeft ? ahead_ < limits_.maxAhead : !rowsMayGrow_) break;
        SleepLocked(hold);
      }
      if (!sideWork) {
        if (StoppingLocked() || nextClaim_ >= marks_.size()) return;
        row = nextClaim_++;
        marks_[row].state = RowState::Working;
        memoryToSpare = limits_.maxAheadBytes == 0 || aheadBytes_ < limits_.maxAheadBytes;
      }
    }
    if (sideWork) {
      side();
      continue;
    }
    size_t keeps = work(row, memoryToSpare);
    bool commit = false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      RowMark& mark = marks_[row];
      mark.state = RowState::Done;
      if (tokenRow_ == row || TakeTokenLocked(row)) {
        commit = true;
      } else {
        mark.ahead = true;
        ++ahead_;
        mark.aheadBytes = keeps;
        aheadBytes_ += keeps;
      }
    }
    if (commit) AdvanceHead();
  }
}

bool OrderedRun::TakeTokenLocked(size_t row) {
  if (token_ || head_ != row || failed_) return false;
  token_ = true;
  return true;
}

bool OrderedRun::TakeTokenForRow(size_t row) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!TakeTokenLocked(row)) return false;
  tokenRow_ = row;
  return true;
}

bool OrderedRun::AtHead(size_t row) {
  std::lock_guard<std::mutex> hold(lock_);
  return head_ == row;
}

void OrderedRun::AdvanceHead() {
  bool stopped = false;  // a commit stopped the run at the head
  for (;;) {
    size_t row = kNoRow;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (stopped || finished_ || failed_ ||
          (head_ < marks_.size() && (cancel_.load() || marks_[head_].state != RowState::Done))) {
        // The token is given back here only, under the same lock as this look at the head.
        token_ = false;
        tokenRow_ = kNoRow;
        break;
      }
      if (head_ >= marks_.size()) {
        // The head has passed the last row: no row is taken any more, and nobody else writes.
        finished_ = true;
      } else {
        row = head_;
        RowMark& mark = marks_[row];
        aheadBytes_ -= mark.aheadBytes;
        mark.aheadBytes = 0;
        if (mark.ahead) {
          mark.ahead = false;
          --ahead_;
        }
      }
    }
    if (row == kNoRow) {
      bool finished = false;
      try {
        finished = FinishAfterLastRow();
      } catch (...) {
        FailWithCurrentException();
      }
      if (!finished) {
        std::lock_guard<std::mutex> hold(lock_);
        finished_ = false;  // ends as cancelled, or as failed
        stopped = true;
      }
    } else {
      bool committed = false;
      try {
        committed = CommitHeadRow(row);
      } catch (...) {
        FailWithCurrentException();
      }
      if (committed) {
        std::lock_guard<std::mutex> hold(lock_);
        ++head_;
      } else {
        stopped = true;
      }
    }
    WakeWorkers();
  }
  // Workers held back by the rows ahead may claim again; the run may be over.
  WakeWorkers();
}

}  // namespace engine
