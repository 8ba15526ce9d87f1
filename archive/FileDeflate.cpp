#include "FileDeflate.h"

#include "ByteBuffer.h"
#include "Format.h"
#include "PieceDeflater.h"
#include "PieceJoiner.h"

namespace kbp {

namespace {

bool StopRequested(CodecObserver* observer) { return observer && observer->StopRequested(); }

Error DeflateWhole(ByteSource& file, int64_t size, ByteSink& sink, CodecObserver* observer,
                   FileDeflateResult* result) {
  EntryDeflater deflater;
  if (Error e = deflater.Start(&sink, observer); e != Error::None) return e;
  ByteBuffer chunk;
  if (!chunk.Resize(kChunkSize)) return Error::NoMemory;
  // An empty file is one chunk of no bytes.
  int64_t done = 0;
  do {
    if (StopRequested(observer)) return Error::Cancelled;
    size_t n = size - done < static_cast<int64_t>(kChunkSize) ? static_cast<size_t>(size - done)
                                                               : kChunkSize;
    if (n > 0 && !file.ReadAt(done, chunk.data(), n)) return Error::Io;
    if (Error e = deflater.Feed(chunk.data(), n); e != Error::None) return e;
    done += static_cast<int64_t>(n);
  } while (done < size);
  result->rate = deflater.Rate();
  if (Error e = deflater.Finish(); e != Error::None) return e;
  result->consumed = deflater.Consumed();
  result->produced = deflater.Produced();
  return Error::None;
}

Error DeflatePieces(ByteSource& file, const PiecePlan& plan, ByteSink& sink,
                    CodecObserver* observer, FileDeflateResult* result) {
  PieceDeflater deflater;
  DeflatedPiece piece;
  PieceJoiner joiner(sink);
  if (Error e = joiner.Start(); e != Error::None) return e;
  for (int64_t k = 0; k < plan.Count(); ++k) {
    if (StopRequested(observer)) return Error::Cancelled;
    if (Error e = deflater.DeflatePiece(file, plan, k, &piece); e != Error::None) return e;
    if (Error e = joiner.Append(piece); e != Error::None) return e;
    if (observer) observer->Progress(joiner.Consumed());
  }
  result->rate = joiner.Rate();
  if (Error e = joiner.Finish(); e != Error::None) return e;
  result->consumed = joiner.Consumed();
  result->produced = joiner.Produced();
  return Error::None;
}

}  // namespace

Error DeflateFile(ByteSource& file, int64_t size, ByteSink& sink, CodecObserver* observer,
                  FileDeflateResult* result, PieceLayout layout) {
  if (size < 0) return Error::OutOfRange;
  *result = FileDeflateResult();
  PiecePlan plan(size, layout);
  return plan.Pieced() ? DeflatePieces(file, plan, sink, observer, result)
                       : DeflateWhole(file, size, sink, observer, result);
}

}  // namespace kbp
