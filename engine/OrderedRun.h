// The ordered rows that every run shares: workers, claiming, the head, the token, the limits on
// running ahead, cancel, failure and the ending. Portable: standard threads and locks only.
//
// How it works
// ------------
// Rows are claimed in order by whichever worker is free, and worked at the same time; they are
// committed strictly in row order. The row next in that order is the head. Committing needs the
// token (for a compression: the archive file): whoever finds a row done and at the head takes the
// token and commits rows from the head on, until it meets a row not done yet; it then gives the
// token back, in one place (AdvanceHead), under the same lock as its look at the head, so that a
// worker finding its row done at the head after that takes the token itself. The head row's
// worker may also take the token before its row is done (TakeTokenForRow), to write straight
// into the output. Rows done ahead of the head wait: at most `maxAhead` of them (and, for what
// they keep in memory, `maxAheadBytes` all together), beyond which workers wait before claiming
// another. After the last row the token holder finishes the run's output (FinishAfterLastRow).
// The last worker out calls PutEnding: nothing else runs by then.
//
// Side work. A row may share its work (a compression's large file, cut into pieces). A worker
// looks for side work before it claims a row and instead of waiting (no row left, or too far
// ahead), and does one unit of it at a time; the derived run says under the lock whether there
// is some (SideWorkWaitingLocked) and wakes the workers when some appears.
//
// Rows fed as they come. A run may take its rows from a source whose count is not known in
// advance (an index read as a stream): a worker that finds no row left asks for the next one
// (FeedRowLocked, under the lock) while fewer than `window` rows are claimed and not committed,
// so the front end keeps `window` rows at most, each in slot row % window.
//
// Rows that meet. A row may name the place its outcome lands on (PlaceOfRowLocked: the path's
// components). A row is not claimed while an earlier row not yet committed could change its
// outcome there: the same path, a file on the way of the row's path, or, for a file, an earlier
// row below its path. So every run ends as one worker going through the rows in order ends;
// rows that meet nobody run side by side. Places are kept as hashes for the rows claimed and not
// committed: two paths that share a hash only make a row wait longer than it needs to.
//
// Failures. The first failure (Fail) is kept and stops every worker at its next look, as Cancel
// does. An exception that escapes a worker (a row's work, a commit, side work) is caught at the
// top of the worker and fails the run with its text (ExceptionText); so does a worker thread that
// cannot be started. Either way the run ends through PutEnding like any other.
//
// Who waits for whom: workers wait for one another only under the run's lock, for a row to
// claim, for the head to catch up or for a piece of side work another worker is doing. Whoever
// drives the run waits only in WaitEnded (for PutEnding to have run) and Join.
//
// A run is destroyed only after Join: its destructor stops the program when a worker may still
// run, rather than waiting for threads that may still use members already gone.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

// Where a row's outcome lands: its path's components, as the system compares them.
struct RowPlace {
  std::vector<std::string> components;
  bool file = false;  // a file (or a link) takes the path itself; a folder may be shared
};

class OrderedRun {
 public:
  // Starts one thread running `body`; throws (std::system_error, as std::thread does) when it
  // cannot. A seam for the tests of a thread that cannot be started.
  using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

  struct Limits {
    size_t maxAhead = 1024;    // rows done ahead of the head
    size_t maxAheadBytes = 0;  // what they keep in memory, all together (0: no limit)
    size_t window = 0;         // rows claimed and not committed (0: no limit)
  };

  virtual ~OrderedRun();
  OrderedRun(const OrderedRun&) = delete;
  OrderedRun& operator=(const OrderedRun&) = delete;

  // Starts the workers (ChooseWorkerCount). A worker that cannot be started fails the run; when
  // none was started, the run has ended (PutEnding ran) by the time Start returns.
  void Start();
  // Every worker stops at its next look; the run then ends as cancelled.
  void Cancel();
  bool CancelRequested() const { return cancel_.load(); }
  // Until PutEnding has run, or `timeout` passed; true when it has.
  bool WaitEnded(std::chrono::milliseconds timeout);
  // Waits until every worker thread has ended.
  void Join();
  size_t WorkerCount() const { return threads_.size(); }

  // One worker per processor, at most `rows` (at least one); `requested` > 0 overrides.
  static size_t ChooseWorkerCount(size_t requested, size_t rows);
  // The seam (tests only); set before Start.
  void SetThreadStarter(ThreadStarter starter) { startThread_ = std::move(starter); }

 protected:
  // `rows` rows to start with; `rowsMayGrow`: rows may be added (AddRows) until the head has
  // passed the last one. `workers`: as ChooseWorkerCount's `requested`.
  OrderedRun(size_t rows, bool rowsMayGrow, Limits limits, size_t workers);
  // The rows come from FeedRowLocked, until it says there are no more; set before Start.
  void FeedRows() { feeding_ = true; }
  // The number of workers Start decided on; set before the first one runs.
  size_t PlannedWorkers() const { return planned_; }

  // What a worker does with one claimed row, the lock not held. `memoryToSpare` tells whether
  // rows done ahead of the head keep less than maxAheadBytes. Returns what the row keeps in
  // memory while it waits ahead of the head.
  using RowWork = std::function<size_t(size_t row, bool memoryToSpare)>;
  // One unit of side work, the lock not held; it takes the unit itself (there may be none left).
  using SideWork = std::function<void()>;
  // The body of a worker: side work while there is some, rows claimed and worked until none is
  // left, head rows committed whenever it holds the token. Each WorkerMain sets up its own tools
  // and calls this.
  void WorkRows(const RowWork& work, const SideWork& side = nullptr);
  virtual void WorkerMain() = 0;
  // Under the lock: whether side work waits for a worker.
  virtual bool SideWorkWaitingLocked() const { return false; }
  // Under the lock, for a run that feeds its rows: makes row `row` (the one after those given so
  // far) ready; false when there is none left. May throw: the worker then fails the run.
  virtual bool FeedRowLocked(size_t row) {
    (void)row;
    return false;
  }
  // Under the lock, before `row` is claimed: where its outcome lands; false when it meets no
  // other row (it lands nowhere, or the run does not care).
  virtual bool PlaceOfRowLocked(size_t row, RowPlace* place) {
    (void)row;
    (void)place;
    return false;
  }
  // Whether one row may keep every worker busy (its side work): the worker count is then not
  // bounded by the number of rows.
  virtual bool RowsShareWork() const { return false; }
  // With the token, the lock not held: commits the head row. False when the run stops there
  // (the row was stopped, or the run failed): the head stays, and the token is given back.
  virtual bool CommitHeadRow(size_t row) = 0;
  // With the token, the lock not held, after the last row was committed. May throw: the run then
  // fails with the exception's text. False: it was cancelled, and the run ends as cancelled.
  virtual bool FinishAfterLastRow() { return true; }
  // The last worker is out (nothing runs any more): the run's last words.
  virtual void PutEnding() = 0;
  // Inside a catch block: the text a run fails with for the exception being handled.
  virtual std::string ExceptionText();

  // Under the lock: waits for a wake-up (WakeWorkers, Cancel, a failure, the token released).
  void SleepLocked(std::unique_lock<std::mutex>& hold) { wake_.wait(hold); }
  // Wakes every waiting worker; call after changing, under the lock, what they wait for.
  void WakeWorkers() { wake_.notify_all(); }
  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(lock_); }

  // Rows added during the run: `append` (which grows the derived run's rows by `count`) runs
  // under the lock; false (nothing appended) when no row is taken any more.
  bool AddRows(size_t count, const std::function<void()>& append);
  // The head row's worker takes the token before its row is done, to write straight into the
  // output; true when it holds it now.
  bool TakeTokenForRow(size_t row);
  // Whether `row` is the head now.
  bool AtHead(size_t row);
  // The run ends with an error: the first one is kept, and every worker stops.
  void Fail(const std::string& text);
  // Inside a catch block: Fail with ExceptionText.
  void FailWithCurrentException();

  // Read once every worker is out (in PutEnding).
  bool Finished() const { return finished_; }
  bool Failed() const { return failed_; }
  const std::string& Failure() const { return failure_; }
  size_t Head() const { return head_; }

 private:
  enum class RowState : unsigned char { Pending, Working, Done };
  struct RowMark {
    RowState state = RowState::Pending;
    bool ahead = false;     // counted in ahead_
    size_t aheadBytes = 0;  // counted in aheadBytes_
    bool file = false;
    std::vector<uint64_t> place;  // the hashes of its path's prefixes, the whole path last
  };
  using Counts = std::unordered_map<uint64_t, size_t>;
  static constexpr size_t kNoRow = static_cast<size_t>(-1);

  void ThreadMain();
  // Under the lock: the run is stopping (cancelled or failed) or past its last row.
  bool StoppingLocked() const { return finished_ || failed_ || cancel_.load(); }
  // Under the lock: takes the token when `row` is the head and the token is free.
  bool TakeTokenLocked(size_t row);
  // With the token: commits rows from the head on; the token is given back at its end.
  void AdvanceHead();
  // Under the lock: whether the next row to claim must wait for an earlier one (see "Rows that
  // meet"); its place is worked out once.
  bool MustWaitLocked();
  // Under the lock: the row's place counted in, or out.
  void CountPlaceLocked(const RowMark& mark, bool in);
  // Under the lock: the mark of a claimed row not yet committed.
  RowMark& MarkLocked(size_t row) { return marks_[row - head_]; }
  // `count` workers leave (or were never started); the last one out puts the ending.
  void LeaveWorkers(size_t count);

  std::atomic<bool> cancel_{false};
  const bool rowsMayGrow_;
  const Limits limits_;
  const size_t requestedWorkers_;
  size_t planned_ = 0;
  ThreadStarter startThread_;
  std::vector<std::thread> threads_;

  std::mutex lock_;
  std::condition_variable wake_;
  // Under lock_.
  size_t rowCount_ = 0;          // rows known so far
  bool feeding_ = false;         // rows come from FeedRowLocked
  bool feedEnded_ = false;       // it said there were no more
  std::deque<RowMark> marks_;    // the rows from the head to the next claim
  bool nextPlaced_ = false;      // nextPlace_ holds the place of row nextClaim_
  RowMark nextPlace_;
  Counts anyAt_, fileAt_, belowAt_;  // claimed rows: paths, files' paths, paths with rows below
  size_t nextClaim_ = 0;
  size_t head_ = 0;
  bool token_ = false;        // someone commits, or writes the head row straight out
  size_t tokenRow_ = kNoRow;  // the row whose worker took the token before its row was done
  bool finished_ = false;     // the head passed the last row: no more rows are taken
  bool failed_ = false;
  std::string failure_;       // the text of the first failure
  size_t ahead_ = 0;          // rows done ahead of the head
  size_t aheadBytes_ = 0;     // what they keep in memory
  size_t live_ = 0;           // workers not yet out
  bool ended_ = false;        // PutEnding has run
  std::condition_variable endedWake_;
};

}  // namespace engine
