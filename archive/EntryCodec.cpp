#include "EntryCodec.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

#include "Format.h"

namespace kbp {

namespace {

// zlib's deflate expands no stored block by more than this factor, so no valid entry block
// inflates to more than about this many bytes per stored byte.
constexpr int64_t kMaxInflateRatio = 1032;

}  // namespace

EntryDeflater::EntryDeflater(ByteBuffer* target, CodecObserver* observer)
    : target_(target), observer_(observer) {}

EntryDeflater::~EntryDeflater() {
  if (z_) deflateEnd(z_);
  std::free(z_);
  std::free(piece_);
}

Error EntryDeflater::Start() {
  z_ = static_cast<z_stream*>(std::calloc(1, sizeof(z_stream)));
  piece_ = static_cast<uint8_t*>(std::malloc(kOutputPieceSize));
  if (!z_ || !piece_) return Error::NoMemory;
  if (deflateInit(z_, kCompressionLevel) != Z_OK) {
    std::free(z_);
    z_ = nullptr;
    return Error::NoMemory;
  }
  z_->next_out = piece_;
  z_->avail_out = kOutputPieceSize;
  return Error::None;
}

Error EntryDeflater::Flush(size_t n) {
  if (!target_->Append(piece_, n)) return Error::NoMemory;
  z_->next_out = piece_;
  z_->avail_out = kOutputPieceSize;
  return Error::None;
}

Error EntryDeflater::Feed(const void* data, size_t size) {
  z_->next_in = static_cast<Bytef*>(const_cast<void*>(data));
  z_->avail_in = static_cast<uInt>(size);
  while (z_->avail_in > 0) {
    if (deflate(z_, Z_NO_FLUSH) == Z_STREAM_ERROR) return Error::Damaged;
    if (z_->avail_out == 0) {
      if (Error e = Flush(kOutputPieceSize); e != Error::None) return e;
      if (observer_) observer_->Progress(Consumed());
    }
  }
  return Error::None;
}

float EntryDeflater::Rate() const {
  if (!z_ || z_->total_in == 0) return 0.0f;
  return static_cast<float>((1.0 - double(z_->total_out) / double(z_->total_in)) * 100.0);
}

int64_t EntryDeflater::Consumed() const { return z_ ? static_cast<int64_t>(z_->total_in) : 0; }

Error EntryDeflater::Finish() {
  z_->next_in = nullptr;
  z_->avail_in = 0;
  for (;;) {
    int rc = deflate(z_, Z_FINISH);
    if (rc == Z_STREAM_ERROR) return Error::Damaged;
    size_t produced = kOutputPieceSize - z_->avail_out;
    if (rc == Z_STREAM_END) return produced ? Flush(produced) : Error::None;
    if (z_->avail_out == 0) {
      if (Error e = Flush(kOutputPieceSize); e != Error::None) return e;
    }
  }
}

Error DeflateAll(const void* data, size_t size, ByteBuffer* out, CodecObserver* observer) {
  EntryDeflater deflater(out, observer);
  if (Error e = deflater.Start(); e != Error::None) return e;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  do {
    if (observer && observer->StopRequested()) break;
    size_t n = size - done < kChunkSize ? size - done : kChunkSize;
    if (Error e = deflater.Feed(p + done, n); e != Error::None) return e;
    done += n;
  } while (done < size);
  return deflater.Finish();
}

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
