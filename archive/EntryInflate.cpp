// InflateEntry, the decoding half of the entry codec. It stands in a file of its own so that the
// stub, which only inflates, links none of the compressor.
#include <zlib.h>

#include <cstdint>

#include "EntryCodec.h"
#include "Format.h"

namespace kbp {

namespace {

// zlib's deflate expands no stored block by more than this factor, so no valid entry block
// inflates to more than about this many bytes per stored byte.
constexpr int64_t kMaxInflateRatio = 1032;

}  // namespace

Error InflateEntry(const uint8_t* block, size_t size, int64_t sizeHint, ByteBuffer* out,
                   CodecObserver* observer) {
  int64_t ceiling = static_cast<int64_t>(size) * kMaxInflateRatio + 64;
  if (sizeHint > 0) {
    int64_t want = sizeHint < ceiling ? sizeHint : ceiling;
    if (static_cast<uint64_t>(want) < SIZE_MAX) out->Reserve(out->size() + static_cast<size_t>(want));
  }

  z_stream z{};
  if (inflateInit(&z) != Z_OK) return Error::NoMemory;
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
  inflateEnd(&z);
  return result;
}

}  // namespace kbp
