// The decoding half of the entry codec: EntryInflater (streaming, bounded) and InflateEntry. It
// stands in a file of its own so that the stub, which only inflates, links none of the
// compressor.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>

#include "EntryCodec.h"
#include "Format.h"

namespace kbp {

int64_t FirstOutputSize(size_t blockSize, int64_t sizeHint) {
  // Deflate expands no stored block by more than this factor, so no valid entry block
  // inflates to more than about this many bytes per stored byte.
  constexpr int64_t kMaxInflateRatio = 1032;
  if (sizeHint <= 0) return 0;
  int64_t ceiling = static_cast<int64_t>(blockSize) * kMaxInflateRatio + 64;
  return sizeHint < ceiling ? sizeHint : ceiling;
}

Error InflateEntry(const uint8_t* block, size_t size, int64_t sizeHint, ByteBuffer* out,
                   CodecObserver* observer) {
  EntryInflater inflater;
  return inflater.Inflate(block, size, sizeHint, out, observer);
}

EntryInflater::~EntryInflater() {
  if (z_) inflateEnd(z_);
  std::free(z_);
  std::free(in_);
  std::free(out_);
}

Error EntryInflater::Begin() {
  if (z_) {
    // The stream of an earlier block: reset, its window stays.
    if (inflateReset(z_) != Z_OK) return Error::Damaged;
  } else {
    auto* z = static_cast<z_stream*>(std::calloc(1, sizeof(z_stream)));
    if (!z) return Error::NoMemory;
    if (inflateInit(z) != Z_OK) {
      std::free(z);
      return Error::NoMemory;
    }
    z_ = z;
  }
  // Whatever an earlier block left unread (bytes after its stream) is not this block's.
  z_->next_in = nullptr;
  z_->avail_in = 0;
  return Error::None;
}

Error EntryInflater::InflateTo(ByteSource& src, int64_t pos, int64_t stored, int64_t expectedSize,
                               ByteSink& sink, CodecObserver* observer) {
  if (expectedSize < 0) return Error::OutOfRange;
  int64_t produced = 0;
  Error e = InflateAtMost(src, pos, stored, expectedSize, sink, observer, &produced);
  // A stream that ended short of the size the index gives is damaged as well.
  if (e == Error::None && produced != expectedSize) return Error::Damaged;
  return e;
}

Error EntryInflater::InflateAtMost(ByteSource& src, int64_t pos, int64_t stored, int64_t limit,
                                   ByteSink& sink, CodecObserver* observer, int64_t* produced) {
  *produced = 0;
  if (pos < 0 || stored < 0 || limit < 0) return Error::OutOfRange;
  if (!in_) in_ = static_cast<uint8_t*>(std::malloc(kInputPieceSize));
  if (!out_) out_ = static_cast<uint8_t*>(std::malloc(kChunkSize));
  if (!in_ || !out_) return Error::NoMemory;
  if (Error e = Begin(); e != Error::None) return e;

  z_stream& z = *z_;
  int64_t fed = 0;       // block bytes read
  int64_t handedOn = 0;  // output bytes given to the sink
  size_t filled = 0;     // output bytes in out_ not yet given
  for (;;) {
    if (observer && observer->StopRequested()) return Error::Cancelled;
    if (z.avail_in == 0 && fed < stored) {
      size_t n = stored - fed < static_cast<int64_t>(kInputPieceSize)
                     ? static_cast<size_t>(stored - fed) : kInputPieceSize;
      if (!src.ReadAt(pos + fed, in_, n)) return Error::Io;
      z.next_in = in_;
      z.avail_in = static_cast<uInt>(n);
      fed += static_cast<int64_t>(n);
      if (observer) observer->Progress(fed);
    }
    // Room for one byte past the limit at most: a block that inflates to far more is given up
    // after limit + 1 bytes, without inflating (or writing) the rest.
    size_t space = kChunkSize - filled;
    int64_t room = limit - (handedOn + static_cast<int64_t>(filled)) + 1;
    if (room < static_cast<int64_t>(space)) space = static_cast<size_t>(room);
    z.next_out = out_ + filled;
    z.avail_out = static_cast<uInt>(space);
    int rc = inflate(&z, Z_NO_FLUSH);
    filled += space - z.avail_out;
    *produced = handedOn + static_cast<int64_t>(filled);
    if (*produced > limit) return Error::Damaged;
    if (rc == Z_STREAM_END) {
      if (filled > 0 && !sink.Write(out_, filled)) return Error::Io;
      return Error::None;
    }
    if (rc == Z_MEM_ERROR) return Error::NoMemory;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return Error::Damaged;
    if (filled == kChunkSize) {
      if (!sink.Write(out_, filled)) return Error::Io;
      handedOn += static_cast<int64_t>(filled);
      filled = 0;
    } else if (z.avail_in == 0 && fed == stored) {
      // Output room is left and the stream wants more input: the block ran out before it.
      return Error::Truncated;
    }
  }
}

Error EntryInflater::Inflate(const uint8_t* block, size_t size, int64_t sizeHint, ByteBuffer* out,
                             CodecObserver* observer) {
  int64_t want = FirstOutputSize(size, sizeHint);
  if (want > 0 && static_cast<uint64_t>(want) < SIZE_MAX - out->size())
    out->Reserve(out->size() + static_cast<size_t>(want));

  if (Error e = Begin(); e != Error::None) return e;
  z_stream& z = *z_;
  Error result = Error::None;
  size_t fed = 0;
  bool finished = false;
  while (!finished) {
    if (observer && observer->StopRequested()) {
      result = Error::Cancelled;
      break;
    }
    // One piece of output, up to the chunk size.
    size_t start = out->size();
    if (!out->Resize(start + kChunkSize)) {
      result = Error::NoMemory;
      break;
    }
    z.next_out = out->data() + start;
    z.avail_out = kChunkSize;
    while (z.avail_out > 0) {
      if (z.avail_in == 0) {
        if (fed == size) break;
        // The source is read in pieces of 65536 bytes; progress follows each piece.
        size_t n = size - fed < kOutputPieceSize ? size - fed : kOutputPieceSize;
        z.next_in = const_cast<Bytef*>(block + fed);
        z.avail_in = static_cast<uInt>(n);
        fed += n;
        if (observer) observer->Progress(static_cast<int64_t>(fed));
      }
      int rc = inflate(&z, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        finished = true;
        break;
      }
      if (rc == Z_MEM_ERROR) {
        result = Error::NoMemory;
        break;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        result = Error::Damaged;
        break;
      }
      if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed == size) break;
    }
    out->Resize(start + (kChunkSize - z.avail_out));
    if (result != Error::None || finished) break;
    if (z.avail_out > 0) {
      // The output piece came back short and the stream has not ended: the block ran out.
      result = Error::Truncated;
      break;
    }
  }
  return result;
}

}  // namespace kbp
