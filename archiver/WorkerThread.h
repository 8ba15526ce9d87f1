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
//   kMsgReport: run the report      <----   Synchronize(report): SendMessage, waits for it
//     (reads the result fields and          ...
//      FWorkStream, creates the next
//      worker, or ends the run)
//                                   ---->   the next worker's Execute
//   kMsgDeferred: the rest of the report    done: Ended() true; a worker that was asked to
//     (appends the block or writes the            stop also posts kMsgWorkerEnded
//      entry while the next worker runs)
//   kMsgWorkerEnded: free ended workers (the others are freed at the next report)
//
// Only these things cross the boundary, and no lock is taken:
//   - FSource: handed to the worker when it is created; the window takes it back in the
//     report (TakeSource), while the worker waits, to use its memory for the next row;
//   - FTarget (the form's FWorkStream): written by the worker while it runs; the window
//     touches it only in the report, while the worker waits;
//   - the worker's result fields (sizes, ratio, error text): written before the report, read
//     in it;
//   - the terminate-request flag: an atomic, set by the window, read by the worker;
//   - progress values: posted as messages, tagged with the worker's serial so that a value
//     from a finished worker never reaches the gauge; the last one (100) is not posted, the
//     report sets it;
//   - the end flag: an atomic, set by the worker as its last touch of the object; the runner
//     signals an event only when the window waits for a worker (teardown).
//
// Under Wine every message, event and wait is a round trip to the window server, so the
// boundary keeps them few: per row one queued worker, one progress message at most per
// percent, one report and one deferred-work message.
//
// Workers run one after another on one thread that the form keeps (WorkerRunner): starting a
// worker queues it to that thread (as an APC, so the queue needs no lock of ours). Creating a
// thread for every file would cost more than compressing a small one (about 7 ms under Wine).
// The runner also keeps the zlib streams its workers use (WorkerCoders), reset for every row
// instead of allocated anew: only the running worker touches them, the window never does.
//
// The worker waits in SendMessage until its report returns, and the next worker, queued to the
// same thread, cannot start before. So a report does only what the next worker needs; the
// rest, which handles the finished row's output only (appending the block to the archive,
// writing the extracted entry), is deferred: posted to run right after the report, or at the
// start of the next report if that comes first, so that it always runs in row order. A message
// that the deferred work has to show while the next worker runs is held until that worker's
// report: a box open meanwhile would take the report and let the run go on underneath it.
//
// The next worker is created inside the previous worker's report, while that worker still
// waits in SendMessage, so a worker object outlives its report: the form keeps finished
// workers in a WorkerYard and frees them once they have ended (a worker that has reported
// only ends; waiting for it cannot block). When the window goes while a worker runs, the form
// asks the worker to stop and waits for it while still taking the report it sends, which the
// form then ignores.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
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
  // Sent by a worker: wParam = the worker, lParam = a std::function<void()> to run on the
  // window's thread. The worker waits until it has run.
  kMsgReport = (WM_USER + 10),
  // Posted by a worker: wParam = a whole percentage, lParam = the worker's serial.
  kMsgProgress = (WM_USER + 11),
  // Posted by a worker as its very last act.
  kMsgWorkerEnded = (WM_USER + 12),
  // Posted by the form to itself: run the deferred part of the last report.
  kMsgDeferred = (WM_USER + 13),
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

 private:
  friend class WorkerThread;
  void Queue(WorkerThread* worker);
  static DWORD WINAPI ThreadMain(void* self);
  static void CALLBACK RunWorker(ULONG_PTR worker);
  static void CALLBACK Stop(ULONG_PTR runner);
  // Called by a worker that has just ended: wakes the window if it waits for one.
  void SignalEnd();

  win::UniqueHandle thread_;
  win::UniqueHandle ended_;      // auto-reset: some worker ended while the window waited
  std::atomic<int> waiters_{0};  // window-thread waits in progress
  bool stop_ = false;     // touched by the runner's thread only
  WorkerCoders coders_;   // likewise; freed after the thread has ended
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

  // Waits for the worker to end while running the messages sent to this thread meanwhile (a
  // report the worker sends cannot then block the wait). For tearing down only.
  void WaitPumpingSentMessages();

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
  // differs from the last one posted.
  void PostPercent(int64_t done, int64_t total);

  std::unique_ptr<kbp::ByteBuffer> FSource;  // owned: the worker's whole input

 public:
  // Set when Execute failed; the text the user sees.
  std::string FError;

 private:
  friend class WorkerRunner;
  void Run();  // on the worker thread: Execute, Report, then the end signal
  void WaitForEnd(bool pumpSentMessages);

  HWND window_;
  WorkerRunner& runner_;
  int lastPercent_ = -1;
  uint32_t serial_;
  std::atomic<bool> ended_{false};  // set when the worker is done
  bool started_ = false;
  std::atomic<bool> terminated_{false};
};

// Finished or abandoned workers of the form, freed once they have ended, each together with
// the output stream it may still be writing.
class WorkerYard {
 public:
  ~WorkerYard() { FreeAllPumping(); }
  void Retire(std::unique_ptr<WorkerThread> worker,
              std::unique_ptr<kbp::ByteBuffer> target = nullptr);
  // Frees the workers that have ended; never waits for a running one.
  void FreeEnded();
  // Frees them all, waiting for each (teardown).
  void FreeAllPumping();
  size_t Count() const { return workers_.size(); }

 private:
  struct Retired {
    std::unique_ptr<kbp::ByteBuffer> target;  // freed after the worker (declared first)
    std::unique_ptr<WorkerThread> worker;
  };
  std::vector<Retired> workers_;
};

// Waits for a handle while running the messages other threads send to this one.
void WaitPumpingSentMessages(HANDLE handle);

}  // namespace archiver
