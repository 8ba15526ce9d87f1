// Leaving a piece's deflate data open, so that the next piece's blocks can follow it.
//
// A deflater that takes a whole buffer writes one complete raw deflate stream: its last block
// carries the final-block bit, and the data ends within that block's last byte. To put another
// stream's blocks behind it, the bit is cleared in that block's header and an empty stored
// block is appended, which ends on a byte boundary. The header is found by walking the blocks
// with zlib's inflate (Z_BLOCK stops at every block boundary and tells the bit position there),
// as zlib's own example of joining streams does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteBuffer.h"
#include "Error.h"

typedef struct z_stream_s z_stream;

namespace kbp {

// The empty stored block that closes an opened piece: after its three header bits and the
// padding to the byte boundary, the length 0 and its complement.
constexpr uint8_t kEmptyStoredBlockLengths[4] = {0x00, 0x00, 0xFF, 0xFF};

// One per worker: its inflate stream (a 32 KiB window) and the room it inflates into are kept
// from one piece to the next.
class PieceEndOpener {
 public:
  PieceEndOpener() = default;
  ~PieceEndOpener();
  PieceEndOpener(const PieceEndOpener&) = delete;
  PieceEndOpener& operator=(const PieceEndOpener&) = delete;

  // `raw` holds exactly one complete raw deflate stream. Clears the final-block bit of its last
  // block and appends the empty stored block. Damaged when `raw` is not one complete stream
  // (or has bytes after it); NoMemory.
  Error Open(ByteBuffer* raw);

 private:
  Error Begin();

  z_stream* z_ = nullptr;
  ByteBuffer junk_;
};

}  // namespace kbp
