// InflateEntry, the decoding half of the entry codec. It stands in a file of its own so that the
// stub, which only inflates, links none of the compressor.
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
}

Error EntryInflater::Inflate(const uint8_t* block, size_t size, int64_t sizeHint, ByteBuffer* out,
                             CodecObserver* observer) {
  int64_t want = FirstOutputSize(size, sizeHint);
  if (want > 0 && static_cast<uint64_t>(want) < SIZE_MAX - out->size())
    out->Reserve(out->size() + static_cast<size_t>(want));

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
  z_stream& z = *z_;
  // Whatever an earlier block left unread (bytes after its stream) is not this block's.
  z.next_in = nullptr;
  z.avail_in = 0;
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
