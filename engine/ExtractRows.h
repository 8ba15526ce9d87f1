// An extraction (or a test) of an archive's entries: rows claimed in order by up to one worker
// per processor and committed in row order (OrderedRun.h). What a row is made of (a file under
// a temporary name, a folder, nothing at all for a test) is the front end's: its workers work
// the rows (ExtractWorker, one per worker thread, holding that worker's tools) and it commits
// them, in row order, with the token.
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
  // Inside a catch block: the text the run fails with.
  virtual std::string ExceptionText(const std::string& fallback) { return fallback; }
};

class ExtractRows : public OrderedRun {
 public:
  // `maxAhead`: rows done ahead of the head (each may hold its file open).
  ExtractRows(ExtractFrontEnd& frontEnd, size_t rows, size_t maxAhead, size_t workers);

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
  void PutEnding() override;
  std::string ExceptionText() override;

  ExtractFrontEnd& frontEnd_;
};

}  // namespace engine
