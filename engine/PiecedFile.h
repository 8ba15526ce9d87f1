// One large file of a compression whose pieces (kbp::PiecePlan) every worker can help deflate.
//
// The row's worker (the owner) makes a PiecedFile of the open file and publishes it to the run.
// From then on a worker with nothing better to do takes the next piece to hand out, deflates it
// (Deflate) and puts it back done; the owner takes pieces too, and takes the done ones strictly
// in order to append them to the row's block. At most `window` pieces are handed out beyond the
// last one taken for appending, so that the pieces done but not yet appended keep a few MB
// whatever the size of the file; their buffers are kept for the next pieces. The first failure
// (a read, the deflater) stops the handing out; the owner then gives the row up.
//
// Reading: every worker reads through the one open file with positional reads (SourceFile), so
// the file is opened once and whether the row can be read at all is decided once, at its turn.
//
// Locking: the methods named ...Locked are called under the run's lock, which also guards the
// run's list of published files; Deflate runs without it. The owner and every worker holding a
// piece share the object (shared_ptr), so a worker may finish a piece of a file that its owner
// has already given up (the piece is then dropped with the file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/Error.h"
#include "archive/PieceDeflater.h"
#include "archive/PiecePlan.h"
#include "engine/Files.h"

namespace engine {

class PiecedFile {
 public:
  // `file` is open for reading and `plan` pieces it; `row` is the owner's row.
  PiecedFile(std::unique_ptr<SourceFile> file, const kbp::PiecePlan& plan, size_t row,
             size_t window);
  PiecedFile(const PiecedFile&) = delete;
  PiecedFile& operator=(const PiecedFile&) = delete;

  size_t Row() const { return row_; }
  const kbp::PiecePlan& Plan() const { return plan_; }
  SourceFile& File() const { return *file_; }

  // A piece handed out to a worker: its index and the buffer it is deflated into.
  struct Ticket {
    int64_t index = -1;
    std::unique_ptr<kbp::DeflatedPiece> piece;
  };
  // Why the file cannot be deflated: a read that failed (readError) or the deflater's error.
  struct Failure {
    SystemCode readError = 0;
    kbp::Error error = kbp::Error::None;
    bool Any() const { return readError != 0 || error != kbp::Error::None; }
  };

  // Whether a piece may be handed out now: one is left, the window has room, nothing failed.
  bool CanHandOutLocked() const;
  // The next piece to deflate (CanHandOutLocked must hold); Ticket::piece is null when its
  // buffer cannot be had (out of memory).
  Ticket HandOutLocked();
  // Reads the piece and deflates it with the worker's deflater; the run's lock not held.
  Failure Deflate(Ticket& ticket, kbp::PieceDeflater& deflater) const;
  // The piece is done (or failed, which stops the handing out).
  void PutDoneLocked(Ticket ticket, const Failure& failure);

  // The next piece in order when it is done (null otherwise); it leaves the window.
  std::unique_ptr<kbp::DeflatedPiece> TakeNextLocked();
  // A piece's buffer back after it was appended, for the next pieces.
  void GiveBackLocked(std::unique_ptr<kbp::DeflatedPiece> piece);
  const Failure& FailureLocked() const { return failure_; }
  // Every piece was taken for appending.
  bool AllTakenLocked() const { return taken_ == plan_.Count(); }

 private:
  std::unique_ptr<SourceFile> file_;
  kbp::PiecePlan plan_;
  size_t row_;
  size_t window_;

  // Under the run's lock.
  int64_t handedOut_ = 0;  // pieces [0, handedOut_) were handed out
  int64_t taken_ = 0;      // pieces [0, taken_) were taken for appending
  // The pieces done and not yet taken: piece k waits in done_[k % window_].
  std::vector<std::unique_ptr<kbp::DeflatedPiece>> done_;
  std::vector<std::unique_ptr<kbp::DeflatedPiece>> spare_;  // buffers for the next pieces
  Failure failure_;
};

// A SourceFile as the core's byte source; keeps the code of a read that failed.
class SourceReader : public kbp::ByteSource {
 public:
  SourceReader(SourceFile& file, int64_t size) : file_(file), size_(size) {}
  int64_t Size() override { return size_; }
  bool ReadAt(int64_t pos, void* dst, size_t n) override {
    error_ = file_.ReadAt(pos, dst, n);
    return error_ == 0;
  }
  SystemCode error() const { return error_; }

 private:
  SourceFile& file_;
  int64_t size_;
  SystemCode error_ = 0;
};

}  // namespace engine
