#include "WorkerThread.h"

#include "ErrorText.h"

namespace archiver {

namespace {

std::atomic<uint32_t> g_nextSerial{1};

}  // namespace

WorkerThread::WorkerThread(HWND window) : window_(window), serial_(g_nextSerial.fetch_add(1)) {}

WorkerThread::~WorkerThread() {
  // Reached for workers that never started (their constructor failed), that have ended, or
  // after WaitPumpingSentMessages: a plain wait, which cannot block for long.
  if (thread_.valid()) ::WaitForSingleObject(thread_.get(), INFINITE);
}

void WorkerThread::Start() {
  thread_.Reset(::CreateThread(nullptr, 0, &ThreadMain, this, 0, nullptr));
  if (!thread_.valid()) throw AppError("Cannot start a thread. " + SysErrorMessage(::GetLastError()));
}

DWORD WINAPI WorkerThread::ThreadMain(void* param) {
  auto* self = static_cast<WorkerThread*>(param);
  // No exception leaves the thread: a failure becomes FError and is reported like a result.
  try {
    self->Execute();
  } catch (...) {
    self->FError = CurrentExceptionText();
  }
  try {
    self->Report();
  } catch (...) {
  }
  HWND window = self->window_;
  // From here on the object may be freed by the window's thread at any moment.
  self->ended_.store(true);
  ::PostMessageA(window, kMsgWorkerEnded, 0, 0);
  return 0;
}

void WorkerThread::Synchronize(const std::function<void()>& report) {
  ::SendMessageA(window_, kMsgReport, reinterpret_cast<WPARAM>(this),
                 reinterpret_cast<LPARAM>(&report));
}

void WorkerThread::PostProgress(int percent) {
  ::PostMessageA(window_, kMsgProgress, static_cast<WPARAM>(percent),
                 static_cast<LPARAM>(serial_));
}

void WorkerThread::WaitPumpingSentMessages() {
  if (!thread_.valid()) return;
  HANDLE h = thread_.get();
  for (;;) {
    // Runs the messages other threads sent to this one; posted messages stay queued.
    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    DWORD r = ::MsgWaitForMultipleObjectsEx(1, &h, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (r != WAIT_OBJECT_0 + 1) break;
  }
}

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
