// One file's entry block on the calling thread: the way a single worker writes it, and the
// reference that workers sharing the pieces of a file must match byte for byte.
//
// A file the plan pieces goes piece by piece through one PieceDeflater and a PieceJoiner; a
// smaller one through EntryDeflater, fed in kChunkSize pieces (the block plain zlib at level 9
// writes for the file fed that way).
#pragma once

#include <cstdint>

#include "ByteSink.h"
#include "ByteSource.h"
#include "EntryCodec.h"
#include "Error.h"
#include "PiecePlan.h"

namespace kbp {

struct FileDeflateResult {
  int64_t consumed = 0;  // file bytes deflated
  int64_t produced = 0;  // bytes of the block written to the sink
  float rate = 0;        // the compression rate in percent, taken before the stream's end
};

// Deflates the `size` bytes of `file` from its start into `sink`. The observer is asked before
// every chunk or piece whether to stop (Cancelled: what the sink holds is to be discarded) and
// hears the count of file bytes deflated. A failed read is Io, a sink that refuses bytes Io.
Error DeflateFile(ByteSource& file, int64_t size, ByteSink& sink, CodecObserver* observer,
                  FileDeflateResult* result, PieceLayout layout = PieceLayout());

}  // namespace kbp
