// A run (a compression or an extraction) and the one boundary between its workers and the
// window.
//
// How it works
// ------------
// A run owns its typed entries, its archive file and its worker threads. Everything that reads,
// codes or writes a file happens on the workers; the window's thread only starts the run,
// forwards clicks to it (Cancel, rows dropped during a compression) and shows what it says.
//
//   window's thread                          workers (up to one per processor)
//   ---------------                          ---------------------------------
//   Start: the workers are created   ---->   each claims the next row, works on it in pieces
//   Cancel: an atomic flag           ---->   looked at before every piece
//                                            results are put in row order into the inbox
//   kMsgRunEvents / the drain timer  <----   RunInbox::Put (posts once while unanswered)
//   Take: row texts, boxes, gauge            RunInbox::SetGauge (the latest value only)
//   the Ended event: Join (the workers
//     are about to end), run released
//
// What crosses, and under which lock:
//   - events (row texts, message and error boxes, the Explorer start, closing the window, the
//     end of the run): the inbox's queue, under the inbox's lock. The run puts them in row
//     order; the window takes them all at once and acts on them in that order.
//   - the gauge value: a field of the inbox under the same lock; the latest value wins.
//   - the cancel request: an atomic flag, set by the window, read by the workers.
//   - the entries, and rows added during a run: under the run's own lock (see CompressRun.h,
//     ExtractRun.h), taken by workers only and by the window only to add rows.
//
// Who waits for whom: the window never waits for a worker except in Join, which runs only after
// the run's last event (the workers have nothing left to do) or after Cancel (they stop at their
// next piece). A worker never waits for the window: Put does not block beyond the lock, and a
// box open on the window holds no worker. Workers wait for one another only under the run's
// lock, for the order of the archive (see CompressRun.h).
//
// The inbox posts one kMsgRunEvents when its queue goes from answered to waiting. The window
// drains it at most fifty times a second: a message that comes sooner sets a timer instead,
// and the post stays unanswered until the timer drains the queue. Without a window (tests, the
// benchmark) a driver waits on the inbox (Wait) and takes the events itself.
//
// A run object is destroyed only after Join: its destructor checks that its workers have ended
// and stops the program when they have not, rather than waiting for threads that may still use
// members already gone.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "win32/Handle.h"

namespace archiver {

// Posted to the window when events wait in its run's inbox.
enum : UINT { kMsgRunEvents = (WM_USER + 10) };

struct RunEvent {
  enum Kind {
    RowText,   // row, sub-item `sub`, text
    Message,   // a box with an OK button: text
    Error,     // the error box: text (ends in a full stop)
    Explorer,  // start Explorer: `parameters`, working folder `folder` (empty: none)
    Close,     // close the window
    Ended,     // the run's last event: its workers end
  };
  RunEvent(Kind k, size_t r = 0, size_t s = 0, std::string t = {})
      : kind(k), row(r), sub(s), text(std::move(t)) {}
  static RunEvent StartExplorer(std::wstring parameters, std::wstring folder) {
    RunEvent e(Explorer);
    e.parameters = std::move(parameters);
    e.folder = std::move(folder);
    return e;
  }
  Kind kind;
  size_t row;
  size_t sub;
  std::string text;  // code page 949
  std::wstring parameters;
  std::wstring folder;
};

class RunInbox {
 public:
  // `window` receives kMsgRunEvents; null for a driver without a window.
  explicit RunInbox(HWND window) : window_(window) {}
  RunInbox(const RunInbox&) = delete;
  RunInbox& operator=(const RunInbox&) = delete;

  // Worker side.
  void Put(RunEvent event);
  void SetGauge(int percent);

  // Window side: moves the waiting events into *events (appended) and gives the gauge when it
  // changed since the last Take (else -1). When nothing waits any more, the next Put posts
  // again.
  int Take(std::vector<RunEvent>* events);
  // For drivers without a window: until something waits, or `ms` passed.
  void Wait(DWORD ms);

 private:
  void Notify();  // under the lock

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;
  HWND window_;
  std::vector<RunEvent> events_;
  int gauge_ = -1;
  bool gaugeChanged_ = false;
  bool posted_ = false;  // kMsgRunEvents went out and was not answered yet
};

// A lock held for a scope.
class Locked {
 public:
  explicit Locked(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
  ~Locked() { ::ReleaseSRWLockExclusive(&lock_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  SRWLOCK& lock_;
};

// What both runs share: the inbox, the cancel flag and the worker threads.
class Run {
 public:
  virtual ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  RunInbox& Inbox() { return inbox_; }
  // Every worker stops at its next piece; the run then ends with its cancel message.
  void Cancel() { cancel_.store(true); WakeWorkers(); }
  // Closing the window: like Cancel, but the run shows nothing more.
  void Abandon() { silent_.store(true); Cancel(); }
  bool CancelRequested() const { return cancel_.load(); }
  // Waits until every worker has ended.
  void Join();
  size_t WorkerCount() const { return threads_.size(); }

  // One worker per processor, at most `rows` (at least one); `requested` > 0 overrides.
  static size_t ChooseWorkerCount(size_t requested, size_t rows);

 protected:
  explicit Run(HWND window) : inbox_(window) {}
  // Starts `count` threads that run WorkerMain. Throws AppError when none can be started.
  void StartWorkers(size_t count);
  virtual void WorkerMain() = 0;
  // Wakes workers that wait under the run's lock (rows added, the run ended or cancelled).
  void WakeWorkers() { ::WakeAllConditionVariable(&wake_); }
  // The run ends with an error: the first one is kept, and every worker stops.
  void Fail(const std::string& text);
  // Events that the window no longer wants (it is closing) are not put.
  void Put(RunEvent event);
  bool Silent() const { return silent_.load(); }

  std::atomic<bool> cancel_{false};
  // The run's lock: the derived run's entries and order, and the failure below. Workers wait on
  // wake_ under it.
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;
  bool failed_ = false;  // under lock_
  std::string failure_;  // under lock_: the text of the first failure

 private:
  static DWORD WINAPI ThreadMain(void* self);

  RunInbox inbox_;
  std::atomic<bool> silent_{false};
  std::vector<win::UniqueHandle> threads_;
  bool joined_ = true;
};

// Drives a run without a window (tests, the benchmark): hands its events to `onEvent` and its
// gauge values to `onGauge` on the calling thread, in order, until the last one; then joins.
void DriveToEnd(Run& run, const std::function<void(const RunEvent&)>& onEvent,
                const std::function<void(int)>& onGauge = nullptr);

}  // namespace archiver
