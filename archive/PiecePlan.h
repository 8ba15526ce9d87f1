// How a file is cut for deflating on several workers. A file of at least the threshold is
// deflated as fixed pieces, each on its own (PieceDeflater) and joined again into one zlib
// stream (PieceJoiner); a smaller file is one stream fed in kChunkSize pieces, as always
// (EntryDeflater). Every caller cuts a file through PiecePlan, so that the blocks come out the
// same whoever writes them and on however many workers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kbp {

// Files of this size and more are deflated in pieces.
constexpr int64_t kPiecedFileThreshold = int64_t(16) << 20;
// The length of every piece but the last, which is the rest of the file.
constexpr size_t kPieceSize = size_t(1) << 20;
// Each piece is deflated with up to this many bytes before it as its preset dictionary (all
// that deflate's window can see).
constexpr size_t kPieceDictionarySize = 32768;
// A bound on any piece size, so that a piece's length always fits zlib's 32-bit counts.
constexpr size_t kMaxPieceSize = size_t(64) << 20;

struct PieceLayout {
  int64_t threshold = kPiecedFileThreshold;
  size_t pieceSize = kPieceSize;

  bool Valid() const { return threshold > 0 && pieceSize > 0 && pieceSize <= kMaxPieceSize; }
};

// The pieces of one file of a given size. Piece k (0 <= k < Count()) covers the file's bytes
// [Start(k), Start(k) + Size(k)) and is deflated with the DictionarySize(k) bytes in front of it
// as dictionary. A file below the threshold (or a layout that is not Valid) has no pieces: it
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
  size_t DictionarySize(int64_t k) const;
  bool IsLast(int64_t k) const { return k == count_ - 1; }

 private:
  int64_t fileSize_;
  size_t pieceSize_;
  int64_t count_ = 0;
};

}  // namespace kbp
