// A compression's large files, deflated in pieces that every worker can help with (see
// CompressRows.h and PiecedFile.h): the row's worker publishes the file and appends the pieces
// in order; the other workers take pieces as side work.
#include <algorithm>
#include <utility>

#include "archive/PieceJoiner.h"
#include "engine/CompressRows.h"

namespace engine {

bool CompressRows::SideWorkWaitingLocked() const {
  for (const std::shared_ptr<PiecedFile>& file : pieced_)
    if (file->CanHandOutLocked()) return true;
  return false;
}

void CompressRows::HelpWithPieces(kbp::PieceDeflater& deflater) {
  std::shared_ptr<PiecedFile> file;
  PiecedFile::Ticket ticket;
  {
    std::unique_lock<std::mutex> hold = Lock();
    // The earliest row first: its block goes into the archive first.
    for (const std::shared_ptr<PiecedFile>& f : pieced_)
      if (f->CanHandOutLocked() && (!file || f->Row() < file->Row())) file = f;
    if (!file) return;  // another worker was quicker
    ticket = file->HandOutLocked();
  }
  PiecedFile::Failure failure = file->Deflate(ticket, deflater);
  {
    std::unique_lock<std::mutex> hold = Lock();
    file->PutDoneLocked(std::move(ticket), failure);
  }
  // The row's worker may wait for this piece.
  WakeWorkers();
}

CompressRows::Deflated CompressRows::DeflatePieces(size_t index, std::unique_ptr<SourceFile> file,
                                                   const kbp::PiecePlan& plan,
                                                   kbp::ByteSink& sink,
                                                   kbp::PieceDeflater& deflater) {
  Deflated result;
  const size_t window = settings_.piecesPerWorker * std::max<size_t>(PlannedWorkers(), 1);
  auto shared = std::make_shared<PiecedFile>(std::move(file), plan, index, window);
  {
    std::unique_lock<std::mutex> hold = Lock();
    pieced_.push_back(shared);
  }
  WakeWorkers();

  kbp::PieceJoiner joiner(sink, deflater.Level());
  result.error = joiner.Start();
  while (result.error == kbp::Error::None) {
    // Under the lock: stop, or take the next piece in order when it is done, or deflate the
    // next piece to hand out, or wait for a piece another worker is deflating.
    std::unique_ptr<kbp::DeflatedPiece> next;
    PiecedFile::Ticket mine;
    {
      std::unique_lock<std::mutex> hold = Lock();
      for (;;) {
        if (shared->AllTakenLocked()) break;
        if (CancelRequested()) {
          result.cancelled = true;
          break;
        }
        const PiecedFile::Failure& failure = shared->FailureLocked();
        if (failure.Any()) {
          result.readError = failure.readError;
          result.error = failure.error;
          break;
        }
        if ((next = shared->TakeNextLocked())) break;
        if (shared->CanHandOutLocked()) {
          mine = shared->HandOutLocked();
          break;
        }
        SleepLocked(hold);
      }
    }
    if (next) {
      result.error = joiner.Append(*next);
      {
        std::unique_lock<std::mutex> hold = Lock();
        shared->GiveBackLocked(std::move(next));
      }
      // The window has room for another piece.
      WakeWorkers();
      frontEnd_.RowProgress(index, joiner.Consumed(), plan.FileSize());
    } else if (mine.index >= 0) {
      PiecedFile::Failure failure = shared->Deflate(mine, deflater);
      std::unique_lock<std::mutex> hold = Lock();
      shared->PutDoneLocked(std::move(mine), failure);
    } else {
      break;  // every piece appended, or the row stops
    }
  }
  {
    std::unique_lock<std::mutex> hold = Lock();
    pieced_.erase(std::find(pieced_.begin(), pieced_.end(), shared));
  }
  if (result.cancelled) result.stored = joiner.Produced();  // the stream so far, unfinished
  if (result.cancelled || result.readError || result.error != kbp::Error::None) return result;
  result.changedWhileRead = ChangedWhileRead(shared->File(), plan.FileSize());
  result.error = joiner.Finish();
  result.ratio = joiner.Rate();
  result.stored = joiner.Produced();
  const kbp::ByteBuffer& map = joiner.PieceMapPayload();
  if (!result.pieceMap.Append(map.data(), map.size())) result.pieceMap.Release();
  return result;
}

}  // namespace engine
