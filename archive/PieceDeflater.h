// Deflating one piece of a large file (PiecePlan), on whichever worker takes it.
//
// A piece is raw deflate data at level 9 with the up to 32 KiB in front of it as preset
// dictionary. Every piece but the file's last ends on a sync flush (an empty stored block, so
// the data ends on a byte boundary with the deflate stream still open); the last one ends the
// deflate stream. The pieces of a file, laid end to end behind a zlib header and followed by
// the Adler-32 of the file (PieceJoiner), are one valid zlib stream. A piece's bytes depend
// only on its input and its dictionary, so pieces may be deflated in any order on any number
// of workers and the joined stream is the same.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteBuffer.h"
#include "ByteSource.h"
#include "Error.h"
#include "PiecePlan.h"

typedef struct z_stream_s z_stream;

namespace kbp {

// One deflated piece, as a worker hands it to whoever appends the pieces in order.
struct DeflatedPiece {
  int64_t index = 0;      // k: the position of the piece in its file's plan
  bool last = false;      // the piece ends the deflate stream
  int64_t inputSize = 0;  // the piece's length in the file
  uint32_t adler = 1;     // the Adler-32 of the piece's bytes of the file
  ByteBuffer bytes;       // the raw deflate data
};

// The deflating half of one worker. Its zlib stream (about 270 KB), its input buffer (a piece
// and its dictionary) and the output of the last piece are kept from one piece to the next, so
// a worker holds a few MB whatever the size of the files.
class PieceDeflater {
 public:
  PieceDeflater() = default;
  ~PieceDeflater();
  PieceDeflater(const PieceDeflater&) = delete;
  PieceDeflater& operator=(const PieceDeflater&) = delete;

  // Deflates the `size` bytes at `data` as piece `index`, with the `dictionarySize` bytes at
  // `dictionary` (the bytes just in front of the piece; only the last 32 KiB are used) as
  // preset dictionary. `last` ends the deflate stream. The result replaces out->bytes (whose
  // memory is kept). A piece larger than kMaxPieceSize is OutOfRange.
  Error Deflate(int64_t index, const uint8_t* dictionary, size_t dictionarySize,
                const uint8_t* data, size_t size, bool last, DeflatedPiece* out);

  // Reads piece k of `plan` and its dictionary from `file` (one read) and deflates it; a read
  // that fails is Io.
  Error DeflatePiece(ByteSource& file, const PiecePlan& plan, int64_t k, DeflatedPiece* out);

 private:
  Error Begin();

  z_stream* z_ = nullptr;
  ByteBuffer input_;
};

}  // namespace kbp
