// An extraction (or a test) of an archive's entries: rows claimed in order by up to one worker
// per processor and committed in row order (OrderedRun.h). What a row is made of (a file under
// a temporary name, a folder, nothing at all for a test) is the front end's: its workers work
// the rows (ExtractWorker, one per worker thread, holding that worker's tools) and it commits
// them, in row order, with the token.
//
// The rows are either known from the start (the archiver's listing) or fed as they come (kbp's
// index read as a stream): the front end reads row `row` into its slot row % window when asked
// (NextRow), and the run never holds more than `window` rows claimed and not committed. Either
// way a row whose place (PlaceOf) meets an earlier row not yet committed waits for it, so that
// any number of workers ends as one worker going through the rows in order ends
// (OrderedRun.h, "Rows that meet").
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "archive/EntryCodec.h"
#include "engine/OrderedRun.h"

namespace engine {

struct ExtractEnding {
  enum Kind { Finished, Failed, Cancelled } kind = Cancelled;
  std::string failure;  // Failed: the first failure's text
  size_t head = 0;      // the first row not committed
};

// One worker's tools and its work on rows; made and destroyed on the worker's thread.
class ExtractWorker {
 public:
  virtual ~ExtractWorker() = default;
  // Works one claimed row, the run's lock not held.
  virtual void Work(size_t row) = 0;
};

class ExtractFrontEnd {
 public:
  virtual ~ExtractFrontEnd() = default;
  virtual std::unique_ptr<ExtractWorker> NewWorker() = 0;
  // With the token, in row order: the row's outcome for good. False: the run stops at this row
  // (it was stopped, or the front end failed the run).
  virtual bool CommitRow(size_t row) = 0;
  // The last worker is out.
  virtual void Ended(const ExtractEnding& ending) = 0;
  // Fed rows only, under the run's lock, one call at a time: reads row `row` into its slot
  // (row % window, whose earlier row was committed); false when there is none left. May throw:
  // the run fails with the exception's text.
  virtual bool NextRow(size_t row) {
    (void)row;
    return false;
  }
  // Under the run's lock, before the row is claimed: the path its outcome lands on; false when
  // it lands nowhere (a refused path, a test).
  virtual bool PlaceOf(size_t row, RowPlace* place) {
    (void)row;
    (void)place;
    return false;
  }
  // Inside a catch block: the text the run fails with.
  virtual std::string ExceptionText(const std::string& fallback) { return fallback; }
};

class ExtractRows : public OrderedRun {
 public:
  // `maxAhead`: rows done ahead of the head (each may hold its file open).
  ExtractRows(ExtractFrontEnd& frontEnd, size_t rows, size_t maxAhead, size_t workers);
  // Rows fed by the front end (NextRow), at most `window` of them claimed and not committed.
  struct Fed {
    size_t window;
  };
  ExtractRows(ExtractFrontEnd& frontEnd, Fed fed, size_t workers);

  using OrderedRun::AtHead;
  using OrderedRun::Fail;

  // Looks at the cancel flag before every piece of the codec, and passes the progress on.
  class Observer : public kbp::CodecObserver {
   public:
    using ProgressFn = std::function<void(int64_t consumed)>;
    Observer(const OrderedRun& run, ProgressFn progress = nullptr)
        : run_(run), progress_(std::move(progress)) {}
    bool StopRequested() override { return run_.CancelRequested(); }
    void Progress(int64_t consumed) override {
      if (progress_) progress_(consumed);
    }

   private:
    const OrderedRun& run_;
    ProgressFn progress_;
  };

 private:
  void WorkerMain() override;
  bool CommitHeadRow(size_t row) override { return frontEnd_.CommitRow(row); }
  bool FeedRowLocked(size_t row) override { return frontEnd_.NextRow(row); }
  bool PlaceOfRowLocked(size_t row, RowPlace* place) override {
    return frontEnd_.PlaceOf(row, place);
  }
  void PutEnding() override;
  std::string ExceptionText() override;

  ExtractFrontEnd& frontEnd_;
};

}  // namespace engine
