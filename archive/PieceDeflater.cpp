/*
 * Compresses a piece of a file, or a whole small file, into raw deflate data with its checksum.
 * DeflatePiece and DeflateWhole read the bytes into input_ and pass them to Deflate; a piece that
 * is not the last then goes through opener_, so that the next one can follow it. The compressor
 * and the buffers are reused between calls, so two threads must not share one object.
 */
#include "PieceDeflater.h"

#include <libdeflate.h>

#include "EntryCodec.h"

namespace kbp {

namespace {
// The deflate data of no bytes: one final fixed-code block holding only its end code (the
// bits 1, 01, 0000000, then padding). libdeflate writes an empty stored block instead (five
// bytes); the format's empty file is 78 DA 03 00 00 00 00 01.
constexpr uint8_t kEmptyFinalBlock[2] = {0x03, 0x00};
}  // namespace

// A level out of range becomes kCompressionLevel, not the nearest limit.
PieceDeflater::PieceDeflater(int level)
    : level_(level >= kMinLevel && level <= kMaxLevel ? level : kCompressionLevel) {}

PieceDeflater::~PieceDeflater() {
  if (compressor_) libdeflate_free_compressor(compressor_);
}

Error PieceDeflater::Deflate(int64_t index, const uint8_t* data, size_t size, bool last,
                             DeflatedPiece* out) {
  // Only the last piece may be empty, since the block written for it carries the final-block bit.
  if (size > kMaxPieceSize || (size == 0 && !last)) return Error::OutOfRange;
  out->index = index;
  out->last = last;
  out->inputSize = static_cast<int64_t>(size);
  if (size == 0) {
    out->adler = 1;
    out->bytes.Clear();
    return out->bytes.Append(kEmptyFinalBlock, sizeof kEmptyFinalBlock) ? Error::None
                                                                          : Error::NoMemory;
  }
  if (!compressor_) {
    compressor_ = libdeflate_alloc_compressor(level_);
    if (!compressor_) return Error::NoMemory;
  }
  // Starting from 1, the initial value of Adler-32, makes the sum cover this piece alone.
  out->adler = libdeflate_adler32(1, data, size);
  const size_t room = libdeflate_deflate_compress_bound(compressor_, size);
  if (!out->bytes.Resize(room)) return Error::NoMemory;
  const size_t n = libdeflate_deflate_compress(compressor_, data, size, out->bytes.data(), room);
  // Within the bound libdeflate always succeeds; 0 would be its own fault.
  if (n == 0) return Error::Damaged;
  // Cuts the worst-case room down to the bytes written; opener_ refuses anything after the
  // stream's end.
  out->bytes.Resize(n);
  return last ? Error::None : opener_.Open(&out->bytes);
}

Error PieceDeflater::DeflatePiece(ByteSource& file, const PiecePlan& plan, int64_t k,
                                  DeflatedPiece* out) {
  if (k < 0 || k >= plan.Count()) return Error::OutOfRange;
  const size_t size = plan.Size(k);
  if (size > kMaxPieceSize) return Error::OutOfRange;
  if (!input_.Resize(size)) return Error::NoMemory;
  if (!file.ReadAt(plan.Start(k), input_.data(), size)) return Error::Io;
  return Deflate(k, input_.data(), size, plan.IsLast(k), out);
}

Error PieceDeflater::DeflateWhole(ByteSource& file, int64_t size, DeflatedPiece* out,
                                  CodecObserver* observer) {
  if (size < 0 || size > static_cast<int64_t>(kMaxPieceSize)) return Error::OutOfRange;
  const size_t n = static_cast<size_t>(size);
  if (!input_.Resize(n)) return Error::NoMemory;
  if (n > 0 && !file.ReadAt(0, input_.data(), n)) return Error::Io;
  // Asked between reading and compressing, because the compression is a single call that cannot be
  // interrupted.
  if (observer && observer->StopRequested()) return Error::Cancelled;
  return Deflate(0, input_.data(), n, true, out);
}

}  // namespace kbp
