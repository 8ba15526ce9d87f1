#include "WorkerThread.h"

#include <cmath>

#include "ErrorText.h"

namespace archiver {

namespace {

std::atomic<uint32_t> g_nextSerial{1};

// The runner's lock, held for a scope.
class Locked {
 public:
  explicit Locked(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
  ~Locked() { ::ReleaseSRWLockExclusive(&lock_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  SRWLOCK& lock_;
};

}  // namespace

// ---- WorkerRunner ----

WorkerRunner::~WorkerRunner() {
  if (!thread_.valid()) return;
  {
    // The workers queued before still run, to their end; nobody takes their reports now.
    Locked hold(lock_);
    stop_ = true;
    discardReports_ = true;
  }
  ::WakeAllConditionVariable(&runnerWake_);
  ::WaitForSingleObject(thread_.get(), INFINITE);
}

void WorkerRunner::Queue(WorkerThread* worker) {
  if (!thread_.valid()) {
    thread_.Reset(::CreateThread(nullptr, 0, &ThreadMain, this, 0, nullptr));
    if (!thread_.valid())
      throw AppError("Cannot start a thread. " + SysErrorMessage(::GetLastError()));
  }
  {
    Locked hold(lock_);
    queue_.push_back(worker);
  }
  ::WakeAllConditionVariable(&runnerWake_);
}

DWORD WINAPI WorkerRunner::ThreadMain(void* param) {
  static_cast<WorkerRunner*>(param)->RunQueued();
  return 0;
}

void WorkerRunner::RunQueued() {
  // Runs the queued workers, in order, until the queue is empty after the stop request.
  for (;;) {
    WorkerThread* worker = nullptr;
    {
      Locked hold(lock_);
      while (queue_.empty() && !stop_) ::SleepConditionVariableSRW(&runnerWake_, &lock_, INFINITE, 0);
      if (queue_.empty()) return;
      worker = queue_.front();
      queue_.pop_front();
    }
    worker->Run();
  }
}

void WorkerRunner::Report(WorkerThread* worker, HWND window, const std::function<void()>& report) {
  bool post = true;
  {
    Locked hold(lock_);
    if (discardReports_) return;
    reporting_ = worker;
    report_ = &report;
    reportTaken_ = false;
    // A window that looks at the slot anyway takes it without a message.
    post = !windowWatches_;
    reportPosted_ = post;
  }
  if (post) {
    PostReport(window, worker);
  } else {
    ::WakeAllConditionVariable(&windowWake_);
  }
  Locked hold(lock_);
  // A report that the window has taken is waited for even at teardown: it runs on the
  // window's thread with this worker's data.
  while (reporting_ == worker && (reportTaken_ || !discardReports_))
    ::SleepConditionVariableSRW(&runnerWake_, &lock_, INFINITE, 0);
  if (reporting_ == worker) reporting_ = nullptr;  // dropped
}

const std::function<void()>* WorkerRunner::TakeReport(WorkerThread* worker) {
  Locked hold(lock_);
  if (reporting_ != worker || reportTaken_ || discardReports_) return nullptr;
  reportTaken_ = true;
  return report_;
}

void WorkerRunner::FinishReport() {
  {
    Locked hold(lock_);
    reporting_ = nullptr;
    report_ = nullptr;
    reportTaken_ = false;
  }
  ::WakeAllConditionVariable(&runnerWake_);
}

void WorkerRunner::DiscardReports() {
  {
    Locked hold(lock_);
    discardReports_ = true;
  }
  ::WakeAllConditionVariable(&runnerWake_);
}

void WorkerRunner::WatchForReports() {
  Locked hold(lock_);
  windowWatches_ = true;
}

void WorkerRunner::StopWatchingForReports(HWND window) {
  WorkerThread* unposted = nullptr;
  {
    Locked hold(lock_);
    windowWatches_ = false;
    if (reporting_ && !reportTaken_ && !discardReports_ && !reportPosted_) {
      unposted = reporting_;
      reportPosted_ = true;
    }
  }
  if (unposted) PostReport(window, unposted);
}

void WorkerRunner::PostReport(HWND window, WorkerThread* worker) {
  if (::PostMessageA(window, kMsgReport, reinterpret_cast<WPARAM>(worker), 0)) return;
  // The window is gone (or its queue is full beyond repair): nobody will run the report; its
  // worker goes on.
  {
    Locked hold(lock_);
    if (reporting_ == worker && !reportTaken_) reporting_ = nullptr;
  }
  ::WakeAllConditionVariable(&runnerWake_);
}

WorkerThread* WorkerRunner::WaitForReport(DWORD milliseconds) {
  Locked hold(lock_);
  auto pending = [this] { return reporting_ != nullptr && !reportTaken_ && !discardReports_; };
  if (!pending()) ::SleepConditionVariableSRW(&windowWake_, &lock_, milliseconds, 0);
  return pending() ? reporting_ : nullptr;
}

void WorkerRunner::EndWorker(WorkerThread* worker) {
  {
    Locked hold(lock_);
    worker->ended_.store(true);
  }
  // From here on the worker may be freed by the window's thread at any moment.
  ::WakeAllConditionVariable(&windowWake_);
}

void WorkerRunner::WaitForEnd(const WorkerThread* worker) {
  Locked hold(lock_);
  while (!worker->ended_.load()) ::SleepConditionVariableSRW(&windowWake_, &lock_, INFINITE, 0);
}

// ---- WorkerThread ----

WorkerThread::WorkerThread(HWND window, WorkerRunner& runner,
                           std::unique_ptr<kbp::ByteBuffer> source)
    : FSource(std::move(source)), window_(window), runner_(runner),
      serial_(g_nextSerial.fetch_add(1)) {}

WorkerThread::~WorkerThread() {
  // Reached for workers that never started (their constructor failed), that have ended, or
  // at teardown: a wait that cannot block for long.
  if (started_) WaitForEnd();
}

bool WorkerThread::Ended() const { return ended_.load(); }

void WorkerThread::WaitForEnd() {
  if (!started_ || ended_.load()) return;
  runner_.DiscardReports();
  runner_.WaitForEnd(this);
}

void WorkerThread::Start() {
  runner_.Queue(this);
  started_ = true;
}

void WorkerThread::Run() {
  // No exception leaves the worker: a failure becomes FError and is reported like a result.
  try {
    Execute();
  } catch (...) {
    FError = CurrentExceptionText();
  }
  try {
    Report();
  } catch (...) {
  }
  HWND window = window_;
  // A worker asked to stop may hold memory the form wants back soon; the others are freed
  // when the next worker is retired.
  bool tell = Terminated();
  runner_.EndWorker(this);
  if (tell) ::PostMessageA(window, kMsgWorkerEnded, 0, 0);
}

void WorkerThread::Synchronize(const std::function<void()>& report) {
  runner_.Report(this, window_, report);
}

void WorkerThread::PostProgress(int percent) {
  ::PostMessageA(window_, kMsgProgress, static_cast<WPARAM>(percent),
                 static_cast<LPARAM>(serial_));
}

void WorkerThread::PostPercent(int64_t done, int64_t total) {
  // The report sets 100 itself.
  if (total <= 0 || done >= total) return;
  int value = static_cast<int>(
      std::nearbyint(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
  if (value == lastPercent_) return;
  // Fifty a second are enough for the eye; each message costs the window a round trip.
  DWORD now = ::GetTickCount();
  if (lastPercent_ >= 0 && now - lastPost_ < 20) return;
  lastPercent_ = value;
  lastPost_ = now;
  PostProgress(value);
}

// ---- WorkerYard ----

void WorkerYard::Retire(std::unique_ptr<WorkerThread> worker,
                        std::unique_ptr<kbp::ByteBuffer> target) {
  if (worker) workers_.push_back({std::move(target), std::move(worker)});
  FreeEnded();
}

void WorkerYard::FreeEnded() {
  for (size_t i = 0; i < workers_.size();) {
    if (workers_[i].worker->Ended()) {
      workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void WorkerYard::FreeAll() {
  for (auto& w : workers_) w.worker->WaitForEnd();
  workers_.clear();
}

}  // namespace archiver
