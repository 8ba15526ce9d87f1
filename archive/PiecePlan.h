// How a file is cut for deflating on several workers. A file of at least the threshold is
// deflated as fixed pieces, each on its own (PieceDeflater) and joined again into one zlib
// stream (PieceJoiner); a smaller file is deflated whole, in one call (FileDeflate.h). Every
// caller cuts a file through PiecePlan, so that the blocks come out the same whoever writes
// them and on however many workers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kbp {

// The length of every piece but the last, which is the rest of the file. Pieces are deflated
// independently (libdeflate takes no dictionary), which costs size against the whole file
// deflated in one call: on 64 MiB of mixed data (piece_bench --mb 64 --piece-kib K) 1 MiB
// pieces cost 0.076 %, 2 MiB 0.035 %, 4 MiB 0.013 %; on a corpus of text and binaries 1 MiB
// pieces had cost 0.2 %. 2 MiB stays well below 0.2 % with a few MB per worker.
constexpr size_t kPieceSize = size_t(2) << 20;
// Files of this size and more are deflated in pieces; a smaller file is held whole in memory
// (with its block) while it is deflated.
constexpr int64_t kPiecedFileThreshold = int64_t(2) * int64_t(kPieceSize);
// A bound on any piece size, so that a piece's length always fits zlib's 32-bit counts.
constexpr size_t kMaxPieceSize = size_t(64) << 20;

struct PieceLayout {
  int64_t threshold = kPiecedFileThreshold;
  size_t pieceSize = kPieceSize;

  bool Valid() const { return threshold > 0 && pieceSize > 0 && pieceSize <= kMaxPieceSize; }
};

// The pieces of one file of a given size. Piece k (0 <= k < Count()) covers the file's bytes
// [Start(k), Start(k) + Size(k)). A file below the threshold (or a layout that is not Valid) has no pieces: it
// is deflated whole.
class PiecePlan {
 public:
  explicit PiecePlan(int64_t fileSize, PieceLayout layout = PieceLayout());

  bool Pieced() const { return count_ > 0; }
  // The number of pieces; 0 for a file deflated whole.
  int64_t Count() const { return count_; }
  int64_t FileSize() const { return fileSize_; }
  size_t PieceSize() const { return pieceSize_; }

  int64_t Start(int64_t k) const { return k * static_cast<int64_t>(pieceSize_); }
  size_t Size(int64_t k) const;
  bool IsLast(int64_t k) const { return k == count_ - 1; }

 private:
  int64_t fileSize_;
  size_t pieceSize_;
  int64_t count_ = 0;
};

}  // namespace kbp
