#include "PieceDeflater.h"

#include <zlib.h>

#include <cstdlib>

#include "Format.h"

namespace kbp {

namespace {
// Raw deflate (no zlib header or trailer) with deflate's largest window, 32 KiB, and zlib's
// default memory level: what deflateInit uses for a zlib stream, so the pieces compress as a
// plain level 9 stream does.
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;
// Room beyond deflateBound for the sync flush's empty stored block and the bits before it.
constexpr size_t kFlushRoom = 16;
}  // namespace

PieceDeflater::~PieceDeflater() {
  if (z_) deflateEnd(z_);
  std::free(z_);
}

Error PieceDeflater::Begin() {
  if (z_) return deflateReset(z_) == Z_OK ? Error::None : Error::Damaged;
  auto* z = static_cast<z_stream*>(std::calloc(1, sizeof(z_stream)));
  if (!z) return Error::NoMemory;
  if (deflateInit2(z, kCompressionLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    std::free(z);
    return Error::NoMemory;
  }
  z_ = z;
  return Error::None;
}

Error PieceDeflater::Deflate(int64_t index, const uint8_t* dictionary, size_t dictionarySize,
                             const uint8_t* data, size_t size, bool last, DeflatedPiece* out) {
  if (size > kMaxPieceSize) return Error::OutOfRange;
  if (Error e = Begin(); e != Error::None) return e;
  if (dictionarySize > kPieceDictionarySize) {
    dictionary += dictionarySize - kPieceDictionarySize;
    dictionarySize = kPieceDictionarySize;
  }
  if (dictionarySize > 0 &&
      deflateSetDictionary(z_, dictionary, static_cast<uInt>(dictionarySize)) != Z_OK)
    return Error::Damaged;

  out->index = index;
  out->last = last;
  out->inputSize = static_cast<int64_t>(size);
  out->adler = static_cast<uint32_t>(adler32(1, data, static_cast<uInt>(size)));
  size_t room = deflateBound(z_, static_cast<uLong>(size)) + kFlushRoom;
  if (!out->bytes.Resize(room)) return Error::NoMemory;

  z_->next_in = const_cast<Bytef*>(data);
  z_->avail_in = static_cast<uInt>(size);
  z_->next_out = out->bytes.data();
  z_->avail_out = static_cast<uInt>(room);
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    int rc = deflate(z_, flush);
    if (rc == Z_STREAM_ERROR) return Error::Damaged;
    if (last ? rc == Z_STREAM_END : z_->avail_out > 0) break;
    // Out of room (the bound makes this rare): make more and go on with the same flush.
    size_t done = room - z_->avail_out;
    room += room / 2;
    if (!out->bytes.Resize(room)) return Error::NoMemory;
    z_->next_out = out->bytes.data() + done;
    z_->avail_out = static_cast<uInt>(room - done);
  }
  out->bytes.Resize(room - z_->avail_out);
  return Error::None;
}

Error PieceDeflater::DeflatePiece(ByteSource& file, const PiecePlan& plan, int64_t k,
                                  DeflatedPiece* out) {
  if (k < 0 || k >= plan.Count()) return Error::OutOfRange;
  const size_t dictionarySize = plan.DictionarySize(k);
  const size_t size = plan.Size(k);
  if (size > kMaxPieceSize) return Error::OutOfRange;
  if (!input_.Resize(dictionarySize + size)) return Error::NoMemory;
  if (!file.ReadAt(plan.Start(k) - static_cast<int64_t>(dictionarySize), input_.data(),
                   input_.size()))
    return Error::Io;
  return Deflate(k, input_.data(), dictionarySize, input_.data() + dictionarySize, size,
                 plan.IsLast(k), out);
}

}  // namespace kbp
