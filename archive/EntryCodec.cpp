/*
 * Compresses bytes into one zlib stream and hands the output on in pieces of kOutputPieceSize.
 * Start makes or resets the stream, Feed takes input in as many calls as needed, and Finish writes
 * what zlib still holds, so they must run in that order. A ByteBuffer target is wrapped in
 * bufferSink_, which lets Flush treat both kinds of target alike.
 */
#include "EntryCodec.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

#include "Format.h"

namespace kbp {

EntryDeflater::EntryDeflater(ByteBuffer* target, CodecObserver* observer)
    : observer_(observer) {
  bufferSink_.buffer = target;
  sink_ = &bufferSink_;
}

EntryDeflater::~EntryDeflater() {
  if (z_) deflateEnd(z_);
  std::free(z_);
  std::free(piece_);
}

Error EntryDeflater::Start(ByteBuffer* target, CodecObserver* observer) {
  bufferSink_.buffer = target;
  return Start(&bufferSink_, observer);
}

Error EntryDeflater::Start(ByteSink* sink, CodecObserver* observer) {
  sink_ = sink;
  observer_ = observer;
  return Start();
}

Error EntryDeflater::Start() {
  if (z_) {
    // A stream was made before: reset it; its memory stays.
    if (deflateReset(z_) != Z_OK) return Error::Damaged;
  } else {
    if (!piece_) piece_ = static_cast<uint8_t*>(std::malloc(kOutputPieceSize));
    if (!piece_) return Error::NoMemory;
    auto* z = static_cast<z_stream*>(std::calloc(1, sizeof(z_stream)));
    if (!z) return Error::NoMemory;
    if (deflateInit(z, kCompressionLevel) != Z_OK) {
      std::free(z);
      return Error::NoMemory;
    }
    // Stored only once deflateInit has succeeded, so the destructor never ends a stream that was
    // not set up.
    z_ = z;
  }
  z_->next_out = piece_;
  z_->avail_out = kOutputPieceSize;
  consumed_ = 0;
  produced_ = 0;
  return Error::None;
}

Error EntryDeflater::Flush(size_t n) {
  // A buffer's write fails for want of memory and another sink's for I/O, so the sink's address
  // selects the error.
  if (!sink_->Write(piece_, n)) return sink_ == &bufferSink_ ? Error::NoMemory : Error::Io;
  produced_ += static_cast<int64_t>(n);
  z_->next_out = piece_;
  z_->avail_out = kOutputPieceSize;
  return Error::None;
}

Error EntryDeflater::Feed(const void* data, size_t size) {
  z_->next_in = static_cast<Bytef*>(const_cast<void*>(data));
  z_->avail_in = static_cast<uInt>(size);
  while (z_->avail_in > 0) {
    uInt before = z_->avail_in;
    int rc = deflate(z_, Z_NO_FLUSH);
    consumed_ += before - z_->avail_in;
    if (rc == Z_STREAM_ERROR) return Error::Damaged;
    // A full piece must be emptied before the next deflate call, which could make no progress
    // without output room.
    if (z_->avail_out == 0) {
      if (Error e = Flush(kOutputPieceSize); e != Error::None) return e;
      if (observer_) observer_->Progress(Consumed());
    }
  }
  return Error::None;
}

float EntryDeflater::Rate() const {
  if (consumed_ == 0) return 0.0f;
  // Out so far: the pieces handed on and what waits in the current one.
  int64_t out = produced_ + static_cast<int64_t>(kOutputPieceSize - z_->avail_out);
  // 1000 bytes in and 250 out give 75; output larger than the input gives a negative rate.
  return static_cast<float>((1.0 - double(out) / double(consumed_)) * 100.0);
}

Error EntryDeflater::Finish() {
  z_->next_in = nullptr;
  z_->avail_in = 0;
  for (;;) {
    int rc = deflate(z_, Z_FINISH);
    if (rc == Z_STREAM_ERROR) return Error::Damaged;
    size_t produced = kOutputPieceSize - z_->avail_out;
    // The last piece may have gone out just before the end was reported, leaving nothing to flush.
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
    // A stop only cuts the input short: Finish still closes the stream over the first `done` bytes
    // and can return None, so a caller must ask the observer whether the work is complete.
    if (observer && observer->StopRequested()) break;
    size_t n = size - done < kChunkSize ? size - done : kChunkSize;
    if (Error e = deflater.Feed(p + done, n); e != Error::None) return e;
    done += n;
  } while (done < size);
  return deflater.Finish();
}

}  // namespace kbp
