// The worker threads of the main form and the one boundary between them and the window.
//
// How it works
// ------------
// The window's thread walks the entry list. For a file row it creates one worker (a
// TCompressThread or TDecompressThread) and returns to the message loop; the worker runs
// Execute once, on the form's worker thread, over data the worker owns, and then reports:
//
//   window's thread                         worker thread
//   ---------------                         -------------
//   create FWorkStream, create the worker
//   (its input is loaded or handed over)
//   back to the message loop        ---->   Execute: the coder over FSource into FTarget
//   kMsgProgress: set the gauge     <----   PostProgress (posted, never painted from here)
//   cancel button: Terminate()      ---->   Terminated() looked at before every chunk
//   kMsgReport: run the report      <----   Synchronize(report): posts kMsgReport and waits
//     (reads the result fields and          until the window has run the report
//      FWorkStream, creates the next
//      worker, or ends the run)
//   the worker is let go            ---->   done: Ended() true; a worker that was asked to
//   the rest of the report: append          stop also posts kMsgWorkerEnded
//     the block or write the entry   ---->  the next worker's Execute
//     while the next worker runs
//   kMsgWorkerEnded: free ended workers (the others are freed at the next report)
//
// Only these things cross the boundary:
//   - FSource: handed to the worker when it is created; the window takes it back in the
//     report (TakeSource), while the worker waits, to use its memory for the next row;
//   - FTarget (the form's FWorkStream): written by the worker while it runs; the window
//     touches it only in the report, while the worker waits;
//   - the worker's result fields (sizes, ratio, error text): written before the report, read
//     in it;
//   - the terminate-request flag: an atomic, set by the window, read by the worker;
//   - progress values: posted as messages, fifty a second at most, tagged with the worker's
//     serial so that a value from a finished worker never reaches the gauge; the last one
//     (100) is not posted, the report sets it;
//   - the runner's queue, its report slot (the one report in flight) and the workers' end
//     flags: under the runner's lock, with condition variables for the waits.
//
// Under Wine every message, event and kernel wait is a round trip to the window server; the
// lock and the condition variables are not. So a row costs at most one posted report and the
// messages of its progress, and no event, APC or sent message. From a report until it goes
// back to its message loop, the window looks at the report slot itself: it finishes the row
// and then waits a moment (WaitForReport) for the next report, which small rows send within a
// millisecond or two. A report that comes in that time is not posted at all; one still
// waiting when the window stops looking is posted then (WatchForReports,
// StopWatchingForReports).
//
// Workers run one after another on one thread that the form keeps (WorkerRunner): starting a
// worker queues it to that thread. Creating a thread for every file would cost more than
// compressing a small one (about 7 ms under Wine). The runner also keeps the zlib streams its
// workers use (WorkerCoders), reset for every row instead of allocated anew: only the running
// worker touches them, the window never does.
//
// A report does only what the next worker needs and then lets its worker go; the rest, which
// handles the finished row's output only (appending the block to the archive, writing the
// extracted entry), runs after that (deferred work), so that it overlaps the next worker. A
// message that the deferred work has to show while the next worker runs is held until that
// worker's report: a box open meanwhile would take the report and let the run go on
// underneath it.
//
// The next worker is created inside the previous worker's report, while that worker still
// waits, so a worker object outlives its report: the form keeps finished workers in a
// WorkerYard and frees them once they have ended (a worker that was let go only ends; waiting
// for it cannot block). When the window goes, the form asks the running worker to stop and
// tells the runner to drop reports not yet taken: a worker waiting for one goes on at once,
// and the form waits for it to end.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/ByteBuffer.h"
#include "archive/EntryCodec.h"
#include "win32/Handle.h"

namespace archiver {

// Private messages of the main form, numbered from WM_USER.
enum : UINT {
  // Posted by a worker: wParam = the worker. Its report waits in the runner's report slot
  // (TakeReport); the worker waits until the window has run it (FinishReport).
  kMsgReport = (WM_USER + 10),
  // Posted by a worker: wParam = a whole percentage, lParam = the worker's serial.
  kMsgProgress = (WM_USER + 11),
  // Posted by a worker that was asked to stop, as its very last act.
  kMsgWorkerEnded = (WM_USER + 12),
};

class WorkerThread;

// The zlib streams of the runner's thread, one of each kind, kept from worker to worker.
struct WorkerCoders {
  kbp::EntryDeflater deflater;
  kbp::EntryInflater inflater;
};

// The thread on which the form's workers run, one after the other, in the order they were
// started. Its thread is created with the first worker and ends with this object, after the
// workers queued to it.
class WorkerRunner {
 public:
  WorkerRunner() = default;
  ~WorkerRunner();
  WorkerRunner(const WorkerRunner&) = delete;
  WorkerRunner& operator=(const WorkerRunner&) = delete;

  // On the window's thread, for kMsgReport of `worker`: the report to run, or null when there
  // is none for it (dropped at teardown, or already taken). A taken report must be finished.
  const std::function<void()>* TakeReport(WorkerThread* worker);
  // The taken report has run (or is not going to): its worker goes on.
  void FinishReport();
  // Teardown: reports not yet taken are dropped, and a worker waiting for one goes on.
  void DiscardReports();
  // On the window's thread: it looks at the report slot (WaitForReport) before it goes back to
  // its message loop, so a report that comes meanwhile is not posted. StopWatchingForReports
  // posts one that came and was not taken, so that it runs from the message loop.
  void WatchForReports();
  void StopWatchingForReports(HWND window);
  // On the window's thread, between the two above: waits up to `milliseconds` for a report not
  // yet taken and returns its worker (the report is then taken with TakeReport), or null.
  WorkerThread* WaitForReport(DWORD milliseconds);

 private:
  friend class WorkerThread;
  void Queue(WorkerThread* worker);
  static DWORD WINAPI ThreadMain(void* self);
  void RunQueued();
  // On the runner's thread: hands the worker's report over (posted unless the window watches)
  // and waits until it has run or was dropped.
  void Report(WorkerThread* worker, HWND window, const std::function<void()>& report);
  // Posts kMsgReport for the report in the slot; when that fails, the report is dropped and its
  // worker goes on.
  void PostReport(HWND window, WorkerThread* worker);
  // Marks the worker ended (its last touch of the object) and wakes a window that waits.
  void EndWorker(WorkerThread* worker);
  // On the window's thread: until the worker has ended.
  void WaitForEnd(const WorkerThread* worker);

  win::UniqueHandle thread_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE runnerWake_ = CONDITION_VARIABLE_INIT;  // queued, stop, report finished
  CONDITION_VARIABLE windowWake_ = CONDITION_VARIABLE_INIT;  // a worker ended
  std::deque<WorkerThread*> queue_;
  bool stop_ = false;
  // The report in flight: at most one, as one worker runs at a time.
  WorkerThread* reporting_ = nullptr;
  const std::function<void()>* report_ = nullptr;
  bool reportTaken_ = false;
  bool discardReports_ = false;
  bool windowWatches_ = false;  // between WatchForReports and StopWatchingForReports
  bool reportPosted_ = false;  // kMsgReport went out for the report in flight
  WorkerCoders coders_;  // the running worker's only; freed after the thread has ended
};

class WorkerThread {
 public:
  virtual ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // The terminate request: set by the window's thread, read by the worker.
  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }
  // True once the worker has done all its work (its report included).
  bool Ended() const;
  uint32_t Serial() const { return serial_; }
  // The worker's input, given back: only in its report (the worker waits) or after it ended.
  std::unique_ptr<kbp::ByteBuffer> TakeSource() { return std::move(FSource); }

  // Waits for the worker to end, dropping reports not yet taken. For tearing down only.
  void WaitForEnd();

 protected:
  WorkerThread(HWND window, WorkerRunner& runner, std::unique_ptr<kbp::ByteBuffer> source);
  // Queues the worker to its runner; the derived constructor calls it when the worker is
  // complete.
  void Start();
  // The body, run once on the worker thread. An exception that leaves it is kept as FError
  // and the worker reports a failure.
  virtual void Execute() = 0;
  // Called on the worker thread after Execute: sends the one report (Synchronize).
  virtual void Report() = 0;

  // Runs `report` on the window's thread and waits until it has run.
  void Synchronize(const std::function<void()>& report);
  // The coders of the runner's thread: for Execute only.
  WorkerCoders& Coders() { return runner_.coders_; }
  // Hands a progress value to the window's thread.
  void PostProgress(int percent);
  // done of total as a whole percentage (halves to the even neighbour), posted only when it
  // differs from the last one posted and 20 ms have passed since.
  void PostPercent(int64_t done, int64_t total);

  std::unique_ptr<kbp::ByteBuffer> FSource;  // owned: the worker's whole input

 public:
  // Set when Execute failed; the text the user sees.
  std::string FError;

 private:
  friend class WorkerRunner;
  void Run();  // on the worker thread: Execute, Report, then the end signal

  HWND window_;
  WorkerRunner& runner_;
  int lastPercent_ = -1;
  DWORD lastPost_ = 0;
  uint32_t serial_;
  std::atomic<bool> ended_{false};  // set when the worker is done, under the runner's lock
  bool started_ = false;
  std::atomic<bool> terminated_{false};
};

// Finished or abandoned workers of the form, freed once they have ended, each together with
// the output stream it may still be writing.
class WorkerYard {
 public:
  ~WorkerYard() { FreeAll(); }
  void Retire(std::unique_ptr<WorkerThread> worker,
              std::unique_ptr<kbp::ByteBuffer> target = nullptr);
  // Frees the workers that have ended; never waits for a running one.
  void FreeEnded();
  // Frees them all, waiting for each (teardown).
  void FreeAll();
  size_t Count() const { return workers_.size(); }

 private:
  struct Retired {
    std::unique_ptr<kbp::ByteBuffer> target;  // freed after the worker (declared first)
    std::unique_ptr<WorkerThread> worker;
  };
  std::vector<Retired> workers_;
};

}  // namespace archiver
