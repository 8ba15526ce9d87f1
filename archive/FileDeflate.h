// One file's entry block on the calling thread: the way a single worker writes it, and the
// reference that workers sharing the pieces of a file must match byte for byte.
//
// A file the plan pieces goes piece by piece through one PieceDeflater and a PieceJoiner; a
// smaller one is read whole and deflated by libdeflate in one call, as the single last piece
// (the block libdeflate's zlib format writes for it; an empty file's block is the 8 bytes
// 78 DA 03 00 00 00 00 01).
#pragma once

#include <cstdint>

#include "ByteSink.h"
#include "ByteSource.h"
#include "EntryCodec.h"
#include "Error.h"
#include "Format.h"
#include "PieceDeflater.h"
#include "PiecePlan.h"

namespace kbp {

struct FileDeflateResult {
  int64_t consumed = 0;  // file bytes deflated
  int64_t produced = 0;  // bytes of the block written to the sink
  float rate = 0;        // the ratio of the block to the file in percent (PieceJoiner::Rate)
};

// One per worker: the piece deflater and the piece it fills are kept from one file to the next.
class FileDeflater {
 public:
  explicit FileDeflater(int level = kCompressionLevel) : pieces_(level) {}

  // Deflates the `size` bytes of `file` from its start into `sink`. The observer is asked
  // before every piece (for a file deflated whole: before its read and again before its one
  // call) whether to stop (Cancelled: what the sink holds is to be discarded) and hears the
  // count of file bytes deflated. A failed read is Io, a sink that refuses bytes Io.
  Error Deflate(ByteSource& file, int64_t size, ByteSink& sink, CodecObserver* observer,
                FileDeflateResult* result, PieceLayout layout = PieceLayout());

  // The same for a file the plan does not piece (below the threshold), whatever its layout.
  Error DeflateWhole(ByteSource& file, int64_t size, ByteSink& sink, CodecObserver* observer,
                     FileDeflateResult* result);

  PieceDeflater& Pieces() { return pieces_; }

 private:
  Error DeflatePieces(ByteSource& file, const PiecePlan& plan, ByteSink& sink,
                      CodecObserver* observer, FileDeflateResult* result);

  PieceDeflater pieces_;
  DeflatedPiece piece_;
};

// FileDeflater::Deflate with a deflater of its own.
Error DeflateFile(ByteSource& file, int64_t size, ByteSink& sink, CodecObserver* observer,
                  FileDeflateResult* result, PieceLayout layout = PieceLayout(),
                  int level = kCompressionLevel);

}  // namespace kbp
