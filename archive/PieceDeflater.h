// Deflating one piece of a file (PiecePlan), on whichever worker takes it.
//
// A piece is raw deflate data written by libdeflate in one call, independently of the bytes
// around it. Every piece but the file's last is left open (PieceEndOpener): its last block
// loses the final-block bit and an empty stored block ends it on a byte boundary. The last
// piece ends the deflate stream. The pieces of a file, laid end to end behind a zlib header and
// followed by the Adler-32 of the file (PieceJoiner), are one valid zlib stream. A piece's
// bytes depend only on its input and the level, so pieces may be deflated in any order on any
// number of workers and the joined stream is the same.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteBuffer.h"
#include "ByteSource.h"
#include "Error.h"
#include "Format.h"
#include "OpenPieceEnd.h"
#include "PiecePlan.h"

struct libdeflate_compressor;

namespace kbp {

class CodecObserver;

// libdeflate's levels: 1 the fastest, 12 the smallest.
constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 12;

// One deflated piece, as a worker hands it to whoever appends the pieces in order.
struct DeflatedPiece {
  int64_t index = 0;      // k: the position of the piece in its file's plan
  bool last = false;      // the piece ends the deflate stream
  int64_t inputSize = 0;  // the piece's length in the file
  uint32_t adler = 1;     // the Adler-32 of the piece's bytes of the file
  ByteBuffer bytes;       // the raw deflate data
};

// The deflating half of one worker. Its compressor (a few hundred KB at level 9), its input
// buffer and the opener's inflate stream are kept from one piece to the next.
class PieceDeflater {
 public:
  // A level outside kMinLevel..kMaxLevel is taken as kCompressionLevel.
  explicit PieceDeflater(int level = kCompressionLevel);
  ~PieceDeflater();
  PieceDeflater(const PieceDeflater&) = delete;
  PieceDeflater& operator=(const PieceDeflater&) = delete;

  int Level() const { return level_; }

  // Deflates the `size` bytes at `data` as piece `index`; `last` ends the deflate stream, else
  // the piece is left open. The result replaces out->bytes (whose memory is kept). A piece
  // larger than kMaxPieceSize, or an empty one that is not the last, is OutOfRange.
  Error Deflate(int64_t index, const uint8_t* data, size_t size, bool last, DeflatedPiece* out);

  // Reads piece k of `plan` from `file` (one read) and deflates it; a read that fails is Io.
  Error DeflatePiece(ByteSource& file, const PiecePlan& plan, int64_t k, DeflatedPiece* out);

  // Reads the `size` bytes of `file` (one read) and deflates them as the single, last piece;
  // for a file the plan does not piece. A read that fails is Io. The observer, when given, is
  // asked between the read and the call whether to stop (Cancelled: nothing was deflated).
  Error DeflateWhole(ByteSource& file, int64_t size, DeflatedPiece* out,
                     CodecObserver* observer = nullptr);

 private:
  int level_;
  libdeflate_compressor* compressor_ = nullptr;
  PieceEndOpener opener_;
  ByteBuffer input_;
};

}  // namespace kbp
