#include "archiver/runs/Run.h"

#include <cmath>
#include <cstdlib>

#include "archiver/text/ErrorText.h"

namespace archiver {

// ---- RunInbox ----

void RunInbox::Put(RunEvent event) {
  Locked hold(lock_);
  events_.push_back(std::move(event));
  ::WakeAllConditionVariable(&wake_);
}

void RunInbox::SetGauge(int percent) {
  Locked hold(lock_);
  if (percent == gauge_) return;
  gauge_ = percent;
  gaugeChanged_ = true;
  ::WakeAllConditionVariable(&wake_);
}

int RunInbox::Take(std::vector<RunEvent>* events) {
  Locked hold(lock_);
  for (RunEvent& e : events_) events->push_back(std::move(e));
  events_.clear();
  int gauge = gaugeChanged_ ? gauge_ : -1;
  gaugeChanged_ = false;
  return gauge;
}

void RunInbox::Wait(DWORD ms) {
  Locked hold(lock_);
  if (events_.empty() && !gaugeChanged_) ::SleepConditionVariableSRW(&wake_, &lock_, ms, 0);
}

// ---- Run: workers ----

Run::Run(size_t rows, bool rowsMayGrow, Limits limits, size_t workers)
    : rowsMayGrow_(rowsMayGrow), limits_(limits), requestedWorkers_(workers), marks_(rows) {}

Run::~Run() {
  // Join must have run: a worker still running would use members that are gone.
  if (!joined_) std::abort();
}

size_t Run::ChooseWorkerCount(size_t requested, size_t rows) {
  size_t n = requested;
  if (n == 0) {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    n = info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
    if (rows < n) n = rows;
  }
  return n > 0 ? n : 1;
}

void Run::Start() {
  size_t n;
  {
    Locked hold(lock_);
    n = ChooseWorkerCount(requestedWorkers_,
                          RowsShareWork() ? static_cast<size_t>(-1) : marks_.size());
    planned_ = n;
    live_ = n;
    // Without rows, and none to come, the run ends as after its last row.
    finished_ = !rowsMayGrow_ && marks_.empty();
  }
  joined_ = false;
  for (size_t i = 0; i < n; ++i) {
    win::UniqueHandle thread(::CreateThread(nullptr, 0, &ThreadMain, this, 0, nullptr));
    if (!thread.valid()) {
      DWORD error = ::GetLastError();
      if (!threads_.empty()) break;  // fewer workers do the same work
      joined_ = true;
      throw AppError("Cannot start a thread. " + SysErrorMessage(error));
    }
    threads_.push_back(std::move(thread));
  }
  if (size_t missing = n - threads_.size()) {
    bool last;
    {
      Locked hold(lock_);
      live_ -= missing;
      last = live_ == 0;
    }
    if (last) PutEnding();
  }
}

DWORD WINAPI Run::ThreadMain(void* self) {
  Run* run = static_cast<Run*>(self);
  run->WorkerMain();
  run->LeaveWorker();
  return 0;
}

void Run::LeaveWorker() {
  bool last;
  {
    Locked hold(lock_);
    last = --live_ == 0;
  }
  // Every worker is out: what is left is this thread's alone.
  if (last) PutEnding();
}

void Run::Join() {
  for (win::UniqueHandle& t : threads_) ::WaitForSingleObject(t.get(), INFINITE);
  joined_ = true;
}

// ---- Run: cancel and failure ----

void Run::Cancel() {
  {
    Locked hold(lock_);
    cancel_.store(true);
  }
  WakeWorkers();
}

void Run::Abandon() {
  silent_.store(true);
  Cancel();
}

void Run::Fail(const std::string& text) {
  {
    Locked hold(lock_);
    if (!failed_) {
      failed_ = true;
      failure_ = text;
    }
    cancel_.store(true);
  }
  WakeWorkers();
}

void Run::Put(RunEvent event) {
  if (!Silent()) inbox_.Put(std::move(event));
}

// ---- Run: the ordered rows ----

bool Run::AddRows(size_t count, const std::function<void()>& append) {
  {
    Locked hold(lock_);
    if (StoppingLocked()) return false;
    append();
    marks_.resize(marks_.size() + count);
  }
  WakeWorkers();
  return true;
}

void Run::WorkRows(const RowWork& work, const SideWork& side) {
  for (;;) {
    size_t row = kNoRow;
    bool memoryToSpare = false;
    bool sideWork = false;
    {
      Locked hold(lock_);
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
        SleepLocked();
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
      Locked hold(lock_);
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

bool Run::TakeTokenLocked(size_t row) {
  if (token_ || head_ != row || failed_) return false;
  token_ = true;
  return true;
}

bool Run::TakeTokenForRow(size_t row) {
  Locked hold(lock_);
  if (!TakeTokenLocked(row)) return false;
  tokenRow_ = row;
  return true;
}

void Run::AdvanceHead() {
  bool stopped = false;  // a commit stopped the run at the head
  for (;;) {
    size_t row = kNoRow;
    {
      Locked hold(lock_);
      if (stopped || finished_ || failed_ ||
          (head_ < marks_.size() && (cancel_.load() || marks_[head_].state != RowState::Done))) {
        // The token is given back here only, under the same lock as this look at the head: a
        // worker that finds its row done at the head after this takes the token itself. The head
        // row's worker also takes it at its next piece.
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
      try {
        FinishAfterLastRow();
      } catch (...) {
        Fail(CurrentExceptionText());
      }
    } else if (CommitHeadRow(row)) {
      Locked hold(lock_);
      ++head_;
    } else {
      stopped = true;
    }
    WakeWorkers();
  }
  // Workers held back by the rows ahead may claim again; the run may be over.
  WakeWorkers();
}

void Run::Progress(size_t row, int64_t consumed, int64_t total) {
  // The commit of the row sets 100 itself.
  if (total <= 0 || consumed >= total) return;
  {
    Locked hold(lock_);
    if (head_ != row) return;
  }
  inbox_.SetGauge(static_cast<int>(
      std::nearbyint(static_cast<double>(consumed) * 100.0 / static_cast<double>(total))));
}

// ---- Drivers without a window ----

void DriveToEnd(Run& run, const std::function<void(const RunEvent&)>& onEvent,
                const std::function<void(int)>& onGauge) {
  std::vector<RunEvent> events;
  for (bool ended = false; !ended;) {
    run.Inbox().Wait(200);
    events.clear();
    int gauge = run.Inbox().Take(&events);
    if (gauge >= 0 && onGauge) onGauge(gauge);
    for (const RunEvent& e : events) {
      if (onEvent) onEvent(e);
      if (e.kind == RunEvent::Ended) ended = true;
    }
  }
  run.Join();
}

}  // namespace archiver
