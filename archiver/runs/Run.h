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
//   Start: the workers are created   ---->   each claims the next row and works it in pieces
//   Cancel: a flag set under the     ---->   looked at before every piece
//     run's lock, with a wake-up
//                                            the head row is committed, in row order; what
//                                            it says is put into the inbox
//   the drain timer: Take            <----   RunInbox::Put, RunInbox::SetGauge (latest wins)
//     row texts, boxes, gauge
//   the Ended event: Join (the workers
//     are about to end), run released
//
// The ordered rows. Rows are claimed in order by whichever worker is free, and worked at the
// same time; they are committed strictly in row order. The row next in that order is the head.
// Committing needs the token (for a compression: the archive file): whoever finds a row done
// and at the head takes the token and commits rows from the head on, until it meets a row not
// done yet; it then gives the token back (always with a wake-up), and that row's worker takes
// it over when its row is done (a compression's head row also takes it at its next piece, to
// write straight into the archive). Rows done ahead of the head wait: at most `maxAhead` of them
// (and, for what they keep in memory, `maxAheadBytes` all together), beyond which workers wait
// before claiming another. After the last row the token holder finishes the run's output. The
// last worker out puts the run's last events. A derived run says only how to work one row
// (WorkRows' callback) and how to commit the head row (CommitHeadRow).
//
// Side work. A row may share its work: a compression's large file is cut into pieces that any
// worker may deflate (see PiecedFile.h). A worker looks for side work before it claims a row
// and instead of waiting (no row left, or too far ahead), and does one piece of it at a time
// (WorkRows' second callback); the derived run says under the run's lock whether there is some
// (SideWorkWaitingLocked) and wakes the workers when some appears. Side work never waits for
// anything but the run's lock, so whoever waits for a piece only waits for a worker busy with
// it.
//
// What crosses, and under which lock:
//   - events (row texts, message and error boxes, the Explorer start, closing the window, the
//     end of the run): the inbox's queue, under the inbox's lock. The run puts them in row
//     order; the window takes them all at once and acts on them in that order.
//   - the gauge value: a field of the inbox under the same lock; the latest value wins.
//   - the cancel request and the first failure: under the run's lock (the flag is also atomic,
//     for the looks between pieces).
//   - the rows' order (claims, the head, the token, rows done ahead), and the rows added during a
//     compression: under the run's lock, which workers wait on.
//
// Who waits for whom: the window never waits for a worker except in Join, which runs only after
// the run's last event (the workers have nothing left to do) or after Cancel (they stop at their
// next piece). A worker never waits for the window: Put does not block beyond the lock, and a
// box open on the window holds no worker. Workers wait for one another only under the run's
// lock: for a row to claim, or for the head to catch up, or (a row's worker) for a piece of its
// row that another worker is deflating.
//
// The window polls the inbox with a timer while its run lives (fifty times a second). A timer
// message comes after painting and input, so the window stays responsive however busy the
// workers are; the timer is stopped while a drain shows a box, so drains never nest. Without a
// window (tests, the benchmark) a driver waits on the inbox (Wait) and takes the events itself.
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

#include "archive/EntryCodec.h"
#include "win32/Handle.h"

namespace archiver {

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
  RunInbox() = default;
  RunInbox(const RunInbox&) = delete;
  RunInbox& operator=(const RunInbox&) = delete;

  // Worker side.
  void Put(RunEvent event);
  void SetGauge(int percent);

  // Reader side: moves the waiting events into *events (appended) and gives the gauge when it
  // changed since the last Take (else -1).
  int Take(std::vector<RunEvent>* events);
  // Until something waits, or `ms` passed.
  void Wait(DWORD ms);

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;
  std::vector<RunEvent> events_;
  int gauge_ = -1;
  bool gaugeChanged_ = false;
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

// The ordered-row machine that both runs share, with their inbox, cancel flag and workers.
class Run {
 public:
  virtual ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  RunInbox& Inbox() { return inbox_; }
  // Starts the workers (see ChooseWorkerCount). Throws AppError when none can be started.
  void Start();
  // Every worker stops at its next piece; the run then ends with its cancel message.
  void Cancel();
  // Closing the window: like Cancel, but the run shows nothing more.
  void Abandon();
  bool CancelRequested() const { return cancel_.load(); }
  // Waits until every worker has ended.
  void Join();
  size_t WorkerCount() const { return threads_.size(); }

  // One worker per processor, at most `rows` (at least one); `requested` > 0 overrides.
  static size_t ChooseWorkerCount(size_t requested, size_t rows);

 protected:
  struct Limits {
    size_t maxAhead;       // rows done ahead of the head
    size_t maxAheadBytes;  // what they keep in memory, all together (0: no limit)
  };
  // `rows` rows to start with; `rowsMayGrow`: rows may be added (AddRows) until the head has
  // passed the last one. `workers`: as ChooseWorkerCount's `requested`.
  Run(size_t rows, bool rowsMayGrow, Limits limits, size_t workers);
  // The number of workers Start decided on; set before the first one runs.
  size_t PlannedWorkers() const { return planned_; }

  // What a worker does with one claimed row, the run's lock not held. `memoryToSpare` tells
  // whether rows done ahead of the head keep less than maxAheadBytes in memory. Returns what the
  // row keeps in memory while it waits ahead of the head.
  using RowWork = std::function<size_t(size_t row, bool memoryToSpare)>;
  // What a worker does with one unit of side work, the run's lock not held; it takes the unit
  // itself (there may be none left by then).
  using SideWork = std::function<void()>;
  // The body of a worker: does side work while there is some, claims rows and works them until
  // none is left, commits the head rows whenever it holds the token. Each derived WorkerMain
  // sets up its own tools and calls this.
  void WorkRows(const RowWork& work, const SideWork& side = nullptr);
  virtual void WorkerMain() = 0;
  // Under the lock: whether side work waits for a worker.
  virtual bool SideWorkWaitingLocked() const { return false; }
  // Whether one row may keep every worker busy (its side work): the worker count is then not
  // bounded by the number of rows.
  virtual bool RowsShareWork() const { return false; }
  // Under the lock: waits for a wake-up (WakeWorkers, Cancel, a failure, the token released).
  void SleepLocked() { ::SleepConditionVariableSRW(&wake_, &lock_, INFINITE, 0); }
  // Wakes every waiting worker; call after changing, under the lock, what they wait for.
  void WakeWorkers() { ::WakeAllConditionVariable(&wake_); }
  // With the token, the lock not held: commits the head row. False when the run stops there
  // (the row was stopped, or the run failed): the head stays, and the token is given back.
  virtual bool CommitHeadRow(size_t row) = 0;
  // With the token, the lock not held, after the last row was committed. May throw: the run
  // then fails with the exception's text.
  virtual void FinishAfterLastRow() {}
  // The last worker is out (nothing runs any more): the run's last events.
  virtual void PutEnding() = 0;

  // Rows dropped during the run, added by `append` (which grows the derived run's rows by
  // `count`) under the run's lock; false (and nothing appended) when no row is taken any more.
  bool AddRows(size_t count, const std::function<void()>& append);
  // The head row's worker takes the token before its row is done, to write straight into the
  // output; true when it holds it now.
  bool TakeTokenForRow(size_t row);
  // The gauge follows the head row: `consumed` of `total`.
  void Progress(size_t row, int64_t consumed, int64_t total);
  // The run ends with an error: the first one is kept, and every worker stops.
  void Fail(const std::string& text);
  // Events that the window no longer wants (it is closing) are not put.
  void Put(RunEvent event);
  bool Silent() const { return silent_.load(); }

  // Read once every worker is out (in PutEnding).
  bool Finished() const { return finished_; }
  bool Failed() const { return failed_; }
  const std::string& Failure() const { return failure_; }
  size_t Head() const { return head_; }

  // Looks at the cancel flag, and stops the codec, between pieces.
  class RowObserver : public kbp::CodecObserver {
   public:
    RowObserver(Run& run, size_t row, int64_t total) : run_(run), row_(row), total_(total) {}
    bool StopRequested() override { return run_.CancelRequested(); }
    void Progress(int64_t consumed) override { run_.Progress(row_, consumed, total_); }

   private:
    Run& run_;
    size_t row_;
    int64_t total_;
  };

  // The run's lock: the order below, and the derived run's rows while they may grow.
  SRWLOCK lock_ = SRWLOCK_INIT;

 private:
  enum class RowState : unsigned char { Pending, Working, Done };
  struct RowMark {
    RowState state = RowState::Pending;
    bool ahead = false;     // counted in ahead_
    size_t aheadBytes = 0;  // counted in aheadBytes_
  };
  static constexpr size_t kNoRow = static_cast<size_t>(-1);

  static DWORD WINAPI ThreadMain(void* self);
  // Under the lock: the run is stopping (cancelled or failed) or past its last row.
  bool StoppingLocked() const { return finished_ || failed_ || cancel_.load(); }
  // Under the lock: takes the token when `row` is the head and the token is free.
  bool TakeTokenLocked(size_t row);
  // With the token: commits rows from the head on; the token is given back at its end.
  void AdvanceHead();
  // A worker leaves; the last one out puts the ending.
  void LeaveWorker();

  RunInbox inbox_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> silent_{false};
  const bool rowsMayGrow_;
  const Limits limits_;
  const size_t requestedWorkers_;
  size_t planned_ = 0;
  std::vector<win::UniqueHandle> threads_;
  bool joined_ = true;

  // Under lock_.
  CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;
  std::vector<RowMark> marks_;
  size_t nextClaim_ = 0;
  size_t head_ = 0;
  bool token_ = false;         // someone commits, or writes the head row straight out
  size_t tokenRow_ = kNoRow;   // the row whose worker took the token before its row was done
  bool finished_ = false;      // the head passed the last row: no more rows are taken
  bool failed_ = false;
  std::string failure_;        // the text of the first failure
  size_t ahead_ = 0;           // rows done ahead of the head
  size_t aheadBytes_ = 0;      // what they keep in memory
  size_t live_ = 0;            // workers not yet out
};

// Drives a run without a window (tests, the benchmark): hands its events to `onEvent` and its
// gauge values to `onGauge` on the calling thread, in order, until the last one; then joins.
void DriveToEnd(Run& run, const std::function<void(const RunEvent&)>& onEvent,
                const std::function<void(int)>& onGauge = nullptr);

}  // namespace archiver
