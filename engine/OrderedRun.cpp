#include "engine/OrderedRun.h"

#include <cstdlib>
#include <exception>
#include <new>

namespace engine {

OrderedRun::OrderedRun(size_t rows, bool rowsMayGrow, Limits limits, size_t workers)
    : rowsMayGrow_(rowsMayGrow), limits_(limits), requestedWorkers_(workers), rowCount_(rows) {}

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
                          RowsShareWork() || feeding_ ? static_cast<size_t>(-1) : rowCount_);
    planned_ = n;
    live_ = n;
    // Without rows, and none to come, the run ends as after its last row.
    finished_ = !rowsMayGrow_ && !feeding_ && rowCount_ == 0;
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
    rowCount_ += count;
  }
  WakeWorkers();
  return true;
}

namespace {

uint64_t HashStep(uint64_t h, unsigned char b) { return (h ^ b) * 1099511628211ull; }

}  // namespace

bool OrderedRun::MustWaitLocked() {
  if (!nextPlaced_) {
    RowPlace place;
    nextPlace_ = RowMark();
    if (PlaceOfRowLocked(nextClaim_, &place) && !place.components.empty()) {
      uint64_t h = 14695981039346656037ull;
      for (const std::string& c : place.components) {
        for (unsigned char b : c) h = HashStep(h, b);
        for (size_t n = c.size(), i = 0; i < sizeof n; ++i, n >>= 8)  // where it ends
          h = HashStep(h, static_cast<unsigned char>(n));
        nextPlace_.place.push_back(h);
      }
      nextPlace_.file = place.file;
    }
    nextPlaced_ = true;
  }
  const std::vector<uint64_t>& p = nextPlace_.place;
  if (p.empty() || head_ == nextClaim_) return false;
  auto counted = [](const Counts& counts, uint64_t h) {
    auto it = counts.find(h);
    return it != counts.end() && it->second > 0;
  };
  // A file on the way.
  for (size_t i = 0; i + 1 < p.size(); ++i)
    if (counted(fileAt_, p[i])) return true;
  // The path itself: a file meets any earlier row there or below; a folder, a file there.
  if (nextPlace_.file) return counted(anyAt_, p.back()) || counted(belowAt_, p.back());
  return counted(fileAt_, p.back());
}

void OrderedRun::CountPlaceLocked(const RowMark& mark, bool in) {
  if (mark.place.empty()) return;
  auto count = [in](Counts& counts, uint64_t h) {
    if (in) {
      ++counts[h];
    } else if (auto it = counts.find(h); it != counts.end() && --it->second == 0) {
      counts.erase(it);
    }
  };
  for (size_t i = 0; i + 1 < mark.place.size(); ++i) count(belowAt_, mark.place[i]);
  count(anyAt_, mark.place.back());
  if (mark.file) count(fileAt_, mark.place.back());
}

void OrderedRun::WorkRows(const RowWork& work, const SideWork& side) {
  for (;;) {
    size_t row = kNoRow;
    bool memoryToSpare = false;
    bool sideWork = false;
    bool finishNow = false;  // the feed ended with every row committed: this worker finishes
    {
      std::unique_lock<std::mutex> hold(lock_);
      // Side work comes first. With no row left to claim, a worker asks the feed for one, or
      // waits while rows may still come; with rows to claim, it waits while it would run too far
      // ahead of the head, or while the next row must wait for an earlier one.
      for (;;) {
        if (StoppingLocked()) break;
        if (side && SideWorkWaitingLocked()) {
          sideWork = true;
          break;
        }
        const bool inWindow = limits_.window == 0 || nextClaim_ - head_ < limits_.window;
        if (feeding_ && !feedEnded_ && nextClaim_ == rowCount_ && inWindow) {
          if (FeedRowLocked(rowCount_)) {
            ++rowCount_;
          } else {
            feedEnded_ = true;
            if (head_ >= rowCount_ && !token_) {
              token_ = true;
              finishNow = true;
              break;
            }
          }
        }
        const bool rowLeft = nextClaim_ < rowCount_;
        if (rowLeft) {
          if (ahead_ < limits_.maxAhead && inWindow && !MustWaitLocked()) break;
        } else if (!rowsMayGrow_ && (!feeding_ || feedEnded_)) {
          break;
        }
        SleepLocked(hold);
      }
      if (!sideWork && !finishNow) {
        if (StoppingLocked() || nextClaim_ >= rowCount_) return;
        if (!nextPlaced_) MustWaitLocked();
        row = nextClaim_++;
        nextPlaced_ = false;
        marks_.push_back(std::move(nextPlace_));
        nextPlace_ = RowMark();
        RowMark& mark = marks_.back();
        mark.state = RowState::Working;
        CountPlaceLocked(mark, true);
        memoryToSpare = limits_.maxAheadBytes == 0 || aheadBytes_ < limits_.maxAheadBytes;
      }
    }
    if (finishNow) {
      AdvanceHead();
      continue;
    }
    if (sideWork) {
      side();
      continue;
    }
    size_t keeps = work(row, memoryToSpare);
    bool commit = false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      RowMark& mark = MarkLocked(row);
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
      const bool rowsToCome = feeding_ && !feedEnded_;
      if (stopped || finished_ || failed_ ||
          (head_ < rowCount_ && (cancel_.load() || head_ >= nextClaim_ ||
                                 marks_.front().state != RowState::Done)) ||
          (head_ >= rowCount_ && rowsToCome)) {
        // The token is given back here only, under the same lock as this look at the head.
        token_ = false;
        tokenRow_ = kNoRow;
        break;
      }
      if (head_ >= rowCount_) {
        // The head has passed the last row: no row is taken any more, and nobody else writes.
        finished_ = true;
      } else {
        row = head_;
        RowMark& mark = marks_.front();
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
        CountPlaceLocked(marks_.front(), false);
        marks_.pop_front();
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
