// The piece map of a file deflated in pieces (Format.h, extension record 5): where each piece's
// deflate data lies in the entry's block. With it a reader inflates a large entry a piece at a
// time, each in one libdeflate call, instead of streaming the whole block through zlib.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteBuffer.h"
#include "Span.h"

namespace kbp {

// The map as a writer makes it, a piece at a time in order.
class PieceMapWriter {
 public:
  // Piece k's length in the file and the length of its deflate data; false when memory is
  // exhausted (the map is then not written).
  bool Add(int64_t inputSize, size_t storedSize);
  // The record's payload; empty when no piece was added or one could not be kept.
  const ByteBuffer& Payload() const { return failed_ ? empty_ : payload_; }

 private:
  ByteBuffer payload_, empty_;
  bool failed_ = false;
};

// The longest deflate data of one piece a map may give: a piece of kMaxPieceSize kept in stored
// blocks, and room to spare.
constexpr uint32_t kMaxStoredPiece = (uint32_t(64) << 20) + (uint32_t(1) << 20);

// A map read from an untrusted record, checked against the entry it belongs to.
class PieceMap {
 public:
  // False, with nothing read, when `payload` is not the map of an entry of `size` bytes whose
  // block has `stored` bytes: a piece length out of range, another number of pieces than the
  // size over the piece length rounded up, or lengths that do not add up to the block less its
  // header and its Adler-32.
  bool Read(Span payload, int64_t size, int64_t stored);

  uint32_t Count() const { return count_; }
  // Piece k's length in the file.
  size_t InputLength(uint32_t k) const;
  // The length of piece k's deflate data in the block.
  size_t StoredLength(uint32_t k) const;
  // The longest of those.
  size_t LargestStored() const { return largestStored_; }
  size_t PieceLength() const { return pieceLength_; }

 private:
  const uint8_t* lengths_ = nullptr;
  uint32_t count_ = 0;
  size_t pieceLength_ = 0, lastLength_ = 0, largestStored_ = 0;
};

}  // namespace kbp
