#include "archiver/runs/Run.h"

#include <cstdlib>

#include "archiver/text/ErrorText.h"

namespace archiver {

// ---- RunInbox ----

void RunInbox::Notify() {
  if (!window_) {
    ::WakeAllConditionVariable(&wake_);
    return;
  }
  if (posted_) return;
  // When the window is gone the post fails; its run is being abandoned then.
  posted_ = ::PostMessageA(window_, kMsgRunEvents, 0, 0) != FALSE;
}

void RunInbox::Put(RunEvent event) {
  Locked hold(lock_);
  events_.push_back(std::move(event));
  Notify();
}

void RunInbox::SetGauge(int percent) {
  Locked hold(lock_);
  if (percent == gauge_) return;
  gauge_ = percent;
  gaugeChanged_ = true;
  Notify();
}

int RunInbox::Take(std::vector<RunEvent>* events) {
  Locked hold(lock_);
  for (RunEvent& e : events_) events->push_back(std::move(e));
  events_.clear();
  int gauge = gaugeChanged_ ? gauge_ : -1;
  gaugeChanged_ = false;
  posted_ = false;
  return gauge;
}

void RunInbox::Wait(DWORD ms) {
  Locked hold(lock_);
  if (events_.empty() && !gaugeChanged_) ::SleepConditionVariableSRW(&wake_, &lock_, ms, 0);
}

// ---- Run ----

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

void Run::StartWorkers(size_t count) {
  joined_ = false;
  for (size_t i = 0; i < count; ++i) {
    win::UniqueHandle thread(::CreateThread(nullptr, 0, &ThreadMain, this, 0, nullptr));
    if (!thread.valid()) {
      DWORD error = ::GetLastError();
      if (!threads_.empty()) break;  // fewer workers do the same work
      joined_ = true;
      throw AppError("Cannot start a thread. " + SysErrorMessage(error));
    }
    threads_.push_back(std::move(thread));
  }
}

DWORD WINAPI Run::ThreadMain(void* self) {
  static_cast<Run*>(self)->WorkerMain();
  return 0;
}

void Run::Join() {
  for (win::UniqueHandle& t : threads_) ::WaitForSingleObject(t.get(), INFINITE);
  joined_ = true;
}

void Run::Put(RunEvent event) {
  if (!Silent()) inbox_.Put(std::move(event));
}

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

void Run::Fail(const std::string& text) {
  {
    Locked hold(lock_);
    if (!failed_) {
      failed_ = true;
      failure_ = text;
    }
  }
  cancel_.store(true);
  WakeWorkers();
}

}  // namespace archiver
