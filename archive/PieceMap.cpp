/*
 * Builds and checks a little-endian payload: the common piece length, the count, then one 32-bit
 * stored length per piece. The writer appends as pieces come, and one failure empties its result
 * for good. Read clears the map, validates the whole payload and only then fills the members. It
 * keeps a pointer into the payload, which must outlive the use of the map.
 */
#include "PieceMap.h"

#include "Format.h"
#include "PiecePlan.h"

// A stored block holds at most 65535 bytes behind 5 bytes of header: 64 MiB takes 1024 full blocks
// and a rest, so 5125 bytes of the spare 1 MiB.
static_assert(kbp::kMaxStoredPiece >= kbp::kMaxPieceSize + kbp::kMaxPieceSize / 65535 * 5 + 5,
              "a stored piece of the longest piece fits the bound");

namespace kbp {

bool PieceMapWriter::Add(int64_t inputSize, size_t storedSize) {
  if (failed_ || storedSize > UINT32_MAX) {
    failed_ = true;
    return false;
  }
  if (payload_.empty()) {
    // The first piece's length is every piece's but the last; the count follows.
    uint8_t header[8] = {};
    PutLE32(header, static_cast<uint32_t>(inputSize));
    failed_ = !payload_.Append(header, sizeof header);
  }
  uint8_t length[4];
  PutLE32(length, static_cast<uint32_t>(storedSize));
  if (failed_ || !payload_.Append(length, sizeof length)) {
    failed_ = true;
    return false;
  }
  // Rewritten on each call, so the payload is a whole map after every piece: three pieces make 20
  // bytes, and (20 - 8) / 4 = 3.
  PutLE32(payload_.data() + 4, static_cast<uint32_t>((payload_.size() - 8) / 4));
  return true;
}

bool PieceMap::Read(Span payload, int64_t size, int64_t stored) {
  *this = PieceMap();
  if (payload.size < 8 || (payload.size - 8) % 4 != 0 || size <= 0 || stored < 6) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(payload.data);
  const uint32_t pieceLength = GetLE32(p);
  const uint32_t count = GetLE32(p + 4);
  if (pieceLength == 0 || pieceLength > kMaxPieceSize || count != (payload.size - 8) / 4)
    return false;
  // Rounds up without adding to size first, which could overflow: 5 MiB in 2 MiB pieces gives 3,
  // and the last length below comes to 1 MiB.
  const int64_t pieces = (size - 1) / pieceLength + 1;
  if (count != pieces) return false;
  int64_t total = 0;
  size_t largest = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t n = GetLE32(p + 8 + 4 * size_t(k));
    // Deflate data longer than its piece by more than stored blocks' headers is none of ours.
    if (n == 0 || n > kMaxStoredPiece) return false;
    total += n;
    if (n > largest) largest = n;
  }
  // The zlib header, the pieces, the Adler-32.
  if (total + 6 != stored) return false;
  lengths_ = p + 8;
  count_ = count;
  pieceLength_ = pieceLength;
  lastLength_ = static_cast<size_t>(size - int64_t(count - 1) * pieceLength);
  largestStored_ = largest;
  return true;
}

size_t PieceMap::InputLength(uint32_t k) const { return k + 1 == count_ ? lastLength_ : pieceLength_; }

// k is not checked here; it must be below Count().
size_t PieceMap::StoredLength(uint32_t k) const { return GetLE32(lengths_ + 4 * size_t(k)); }

}  // namespace kbp
