/*
 * Cuts a file size into pieces, rounding the count up: by default 5 MiB makes three pieces, the
 * last of 1 MiB.
 */
#include "PiecePlan.h"

namespace kbp {

PiecePlan::PiecePlan(int64_t fileSize, PieceLayout layout)
    : fileSize_(fileSize), pieceSize_(layout.pieceSize) {
  if (!layout.Valid() || fileSize < layout.threshold) return;
  const int64_t piece = static_cast<int64_t>(pieceSize_);
  count_ = fileSize / piece + (fileSize % piece != 0);
}

size_t PiecePlan::Size(int64_t k) const {
  if (!IsLast(k)) return pieceSize_;
  return static_cast<size_t>(fileSize_ - Start(k));
}

}  // namespace kbp
