/*
 * Each piece goes round a loop: HandOutLocked gives it a number and a buffer, Deflate fills the
 * buffer, PutDoneLocked parks it in a ring, TakeNextLocked empties the ring in order and
 * GiveBackLocked keeps the buffer for reuse. The counters handedOut_ and taken_ bound what is
 * under way.
 */
#include "engine/PiecedFile.h"

#include <new>
#include <utility>

namespace engine {

PiecedFile::PiecedFile(std::unique_ptr<SourceFile> file, const kbp::PiecePlan& plan, size_t row,
                       size_t window)
    : file_(std::move(file)),
      plan_(plan),
      row_(row),
      window_(window > 0 ? window : 1),
      done_(window_) {}

bool PiecedFile::CanHandOutLocked() const {
  return !failure_.Any() && handedOut_ < plan_.Count() &&
         handedOut_ - taken_ < static_cast<int64_t>(window_);
}

PiecedFile::Ticket PiecedFile::HandOutLocked() {
  Ticket ticket;
  ticket.index = handedOut_++;
  if (!spare_.empty()) {
    ticket.piece = std::move(spare_.back());
    spare_.pop_back();
  } else {
    ticket.piece.reset(new (std::nothrow) kbp::DeflatedPiece);
  }
  return ticket;
}

PiecedFile::Failure PiecedFile::Deflate(Ticket& ticket, kbp::PieceDeflater& deflater) const {
  Failure failure;
  // HandOutLocked has already counted this piece, so the lack of a buffer must come back as a
  // failure.
  if (!ticket.piece) {
    failure.error = kbp::Error::NoMemory;
    return failure;
  }
  SourceReader source(*file_, plan_.FileSize());
  kbp::Error e = deflater.DeflatePiece(source, plan_, ticket.index, ticket.piece.get());
  if (e == kbp::Error::Io && source.error() != 0) {
    failure.readError = source.error();
  } else {
    failure.error = e;
  }
  return failure;
}

void PiecedFile::PutDoneLocked(Ticket ticket, const Failure& failure) {
  if (failure.Any()) {
    if (!failure_.Any()) failure_ = failure;
    if (ticket.piece) spare_.push_back(std::move(ticket.piece));
    return;
  }
  // Pieces under way number at most window_, so no two share a slot: with window 4 and taken_ 3,
  // pieces 3 to 6 use slots 3, 0, 1 and 2.
  done_[static_cast<size_t>(ticket.index % static_cast<int64_t>(window_))] =
      std::move(ticket.piece);
}

std::unique_ptr<kbp::DeflatedPiece> PiecedFile::TakeNextLocked() {
  if (taken_ >= handedOut_) return nullptr;
  std::unique_ptr<kbp::DeflatedPiece>& slot =
      done_[static_cast<size_t>(taken_ % static_cast<int64_t>(window_))];
  if (!slot) return nullptr;
  ++taken_;
  return std::move(slot);
}

void PiecedFile::GiveBackLocked(std::unique_ptr<kbp::DeflatedPiece> piece) {
  if (piece) spare_.push_back(std::move(piece));
}

}  // namespace engine
