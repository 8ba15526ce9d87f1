/*
 * Turns a file or a memory buffer into one complete entry block written to a sink. Deflate asks a
 * PiecePlan whether the size calls for pieces and takes one of two paths; both fill piece_ through
 * the same PieceDeflater and hand it to a PieceJoiner, which writes to the sink. The joiner needs
 * Start, then the pieces in file order, then Finish. Totals reach the result only after Finish
 * succeeds, so after an error they stay zero.
 */
#include "FileDeflate.h"

#include "ByteBuffer.h"
#include "PieceJoiner.h"

namespace kbp {

namespace {

bool StopRequested(CodecObserver* observer) { return observer && observer->StopRequested(); }

void Finished(const PieceJoiner& joiner, FileDeflateResult* result) {
  result->consumed = joiner.Consumed();
  result->produced = joiner.Produced();
  result->rate = joiner.Rate();
}

// Borrows the buffer, which must outlive the sink. An append that fails is reported as a refused
// write.
class BufferSink : public ByteSink {
 public:
  explicit BufferSink(ByteBuffer* buffer) : buffer_(buffer) {}
  bool Write(const void* data, size_t n) override { return buffer_->Append(data, n); }

 private:
  ByteBuffer* buffer_;
};

}  // namespace

// Resets the result itself because it can be called without going through Deflate. The joiner is
// made only after the deflating has succeeded, so a cancelled or failed read leaves the sink
// untouched.
Error FileDeflater::DeflateWhole(ByteSource& file, int64_t size, ByteSink& sink,
                                 CodecObserver* observer, FileDeflateResult* result) {
  *result = FileDeflateResult();
  if (StopRequested(observer)) return Error::Cancelled;
  if (Error e = pieces_.DeflateWhole(file, size, &piece_, observer); e != Error::None) return e;
  PieceJoiner joiner(sink, pieces_.Level());
  if (Error e = joiner.Start(); e != Error::None) return e;
  if (Error e = joiner.Append(piece_); e != Error::None) return e;
  if (Error e = joiner.Finish(); e != Error::None) return e;
  if (observer) observer->Progress(joiner.Consumed());
  Finished(joiner, result);
  return Error::None;
}

// Each piece is appended before the next is deflated, since piece_ is reused for all of them. An
// error or a stop after the first piece can leave part of a block in the sink, which the caller
// has to discard. Progress is the running total of file bytes, not the size of the last piece.
Error FileDeflater::DeflatePieces(ByteSource& file, const PiecePlan& plan, ByteSink& sink,
                                  CodecObserver* observer, FileDeflateResult* result) {
  PieceJoiner joiner(sink, pieces_.Level());
  if (Error e = joiner.Start(); e != Error::None) return e;
  for (int64_t k = 0; k < plan.Count(); ++k) {
    if (StopRequested(observer)) return Error::Cancelled;
    if (Error e = pieces_.DeflatePiece(file, plan, k, &piece_); e != Error::None) return e;
    if (Error e = joiner.Append(piece_); e != Error::None) return e;
    if (observer) observer->Progress(joiner.Consumed());
  }
  if (Error e = joiner.Finish(); e != Error::None) return e;
  Finished(joiner, result);
  return Error::None;
}

// A negative size is refused before a plan is made from it; a size of 0 is valid and still yields
// a block.
Error FileDeflater::Deflate(ByteSource& file, int64_t size, ByteSink& sink,
                            CodecObserver* observer, FileDeflateResult* result,
                            PieceLayout layout) {
  if (size < 0) return Error::OutOfRange;
  *result = FileDeflateResult();
  PiecePlan plan(size, layout);
  return plan.Pieced() ? DeflatePieces(file, plan, sink, observer, result)
                       : DeflateWhole(file, size, sink, observer, result);
}

// `level` comes after `layout` here, while the class takes it in its constructor.
Error DeflateFile(ByteSource& file, int64_t size, ByteSink& sink, CodecObserver* observer,
                  FileDeflateResult* result, PieceLayout layout, int level) {
  FileDeflater deflater(level);
  return deflater.Deflate(file, size, sink, observer, result, layout);
}

// Replaces what `out` held instead of adding to it, so AppendBlock passes a buffer of its own and
// copies the block over. The default layout applies, so a large enough buffer is deflated in
// pieces just as a file is.
Error DeflateAll(const void* data, size_t size, ByteBuffer* out, CodecObserver* observer) {
  out->Clear();
  MemorySource source(data, size);
  BufferSink sink(out);
  FileDeflater deflater;
  FileDeflateResult result;
  return deflater.Deflate(source, static_cast<int64_t>(size), sink, observer, &result);
}

}  // namespace kbp
