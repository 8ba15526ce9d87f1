#include "WorkerThread.h"

#include <cmath>

#include "ErrorText.h"

namespace archiver {

namespace {

std::atomic<uint32_t> g_nextSerial{1};

}  // namespace

void WaitPumpingSentMessages(HANDLE handle) {
  for (;;) {
    // Runs the messages other threads sent to this one; posted messages stay queued.
    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    DWORD r =
        ::MsgWaitForMultipleObjectsEx(1, &handle, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (r != WAIT_OBJECT_0 + 1) break;
  }
}

// ---- WorkerRunner ----

WorkerRunner::~WorkerRunner() {
  if (!thread_.valid()) return;
  // Queued behind every worker started before: they all run (and report) first.
  ::QueueUserAPC(&Stop, thread_.get(), reinterpret_cast<ULONG_PTR>(this));
  WaitPumpingSentMessages(thread_.get());
}

void WorkerRunner::Queue(WorkerThread* worker) {
  if (!thread_.valid()) {
    ended_.Reset(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!ended_.valid())
      throw AppError("Cannot create an event. " + SysErrorMessage(::GetLastError()));
    thread_.Reset(::CreateThread(nullptr, 0, &ThreadMain, this, 0, nullptr));
    if (!thread_.valid())
      throw AppError("Cannot start a thread. " + SysErrorMessage(::GetLastError()));
  }
  if (!::QueueUserAPC(&RunWorker, thread_.get(), reinterpret_cast<ULONG_PTR>(worker)))
    throw AppError("Cannot start a worker. " + SysErrorMessage(::GetLastError()));
}

DWORD WINAPI WorkerRunner::ThreadMain(void* param) {
  auto* self = static_cast<WorkerRunner*>(param);
  // Runs the queued workers, in order, until the stop request (queued last) has run.
  while (!self->stop_) ::SleepEx(INFINITE, TRUE);
  return 0;
}

void CALLBACK WorkerRunner::RunWorker(ULONG_PTR worker) {
  reinterpret_cast<WorkerThread*>(worker)->Run();
}

void CALLBACK WorkerRunner::Stop(ULONG_PTR runner) {
  reinterpret_cast<WorkerRunner*>(runner)->stop_ = true;
}

void WorkerRunner::SignalEnd() {
  // The worker set its end flag before this look; a waiter counts itself before it looks at
  // the flag. So either the waiter sees the flag or this sees the waiter (both sequentially
  // consistent), and no wait misses its end.
  if (waiters_.load() > 0) ::SetEvent(ended_.get());
}

// ---- WorkerThread ----

WorkerThread::WorkerThread(HWND window, WorkerRunner& runner,
                           std::unique_ptr<kbp::ByteBuffer> source)
    : FSource(std::move(source)), window_(window), runner_(runner),
      serial_(g_nextSerial.fetch_add(1)) {}

WorkerThread::~WorkerThread() {
  // Reached for workers that never started (their constructor failed), that have ended, or
  // after WaitPumpingSentMessages: a plain wait, which cannot block for long.
  if (started_) WaitForEnd(false);
}

bool WorkerThread::Ended() const { return ended_.load(); }

void WorkerThread::WaitForEnd(bool pumpSentMessages) {
  while (!ended_.load()) {
    runner_.waiters_.fetch_add(1);
    if (!ended_.load()) {
      // Another worker's end may wake this too: the loop looks again.
      if (pumpSentMessages) {
        archiver::WaitPumpingSentMessages(runner_.ended_.get());
      } else {
        ::WaitForSingleObject(runner_.ended_.get(), INFINITE);
      }
    }
    runner_.waiters_.fetch_sub(1);
  }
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
  WorkerRunner& runner = runner_;
  // A worker asked to stop may hold memory the form wants back soon; the others are freed
  // when the next worker is retired.
  bool tell = Terminated();
  // From here on the object may be freed by the window's thread at any moment.
  ended_.store(true);
  runner.SignalEnd();
  if (tell) ::PostMessageA(window, kMsgWorkerEnded, 0, 0);
}

void WorkerThread::Synchronize(const std::function<void()>& report) {
  ::SendMessageA(window_, kMsgReport, reinterpret_cast<WPARAM>(this),
                 reinterpret_cast<LPARAM>(&report));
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
  lastPercent_ = value;
  PostProgress(value);
}

void WorkerThread::WaitPumpingSentMessages() {
  if (started_) WaitForEnd(true);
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

void WorkerYard::FreeAllPumping() {
  for (auto& w : workers_) w.worker->WaitPumpingSentMessages();
  workers_.clear();
}

}  // namespace archiver
