/*
 * Inflates a zlib block in bounded memory through one input and one output buffer, both kept
 * between blocks. Begin sets up or resets the stream; Next refills the input when it is used up
 * and returns as soon as there is output, the end or an error, and an error stays until the next
 * Begin. PullReader turns those pieces into exact reads and holds the unread rest of the current
 * one, so it must be Reset when the inflater starts on another block.
 */
#include "PullInflater.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "Format.h"

namespace kbp {

PullInflater::~PullInflater() {
  if (z_) inflateEnd(z_);
  std::free(z_);
  std::free(in_);
  std::free(out_);
}

Error PullInflater::Begin(ByteSource& src, int64_t pos, int64_t length, int64_t limit) {
  src_ = &src;
  pos_ = pos;
  length_ = length;
  limit_ = limit;
  fed_ = produced_ = 0;
  ended_ = false;
  error_ = Error::None;
  if (pos < 0 || length < 0 || limit < 0) return error_ = Error::OutOfRange;
  if (!in_) in_ = static_cast<uint8_t*>(std::malloc(kInputPieceSize));
  if (!out_) out_ = static_cast<uint8_t*>(std::malloc(kChunkSize));
  if (!in_ || !out_) return error_ = Error::NoMemory;
  if (z_) {
    if (inflateReset(z_) != Z_OK) return error_ = Error::Damaged;
  } else {
    auto* z = static_cast<z_stream*>(std::calloc(1, sizeof(z_stream)));
    if (!z) return error_ = Error::NoMemory;
    if (inflateInit(z) != Z_OK) {
      std::free(z);
      return error_ = Error::NoMemory;
    }
    // Set only after inflateInit succeeds, so the destructor does not end a stream that was never
    // set up.
    z_ = z;
  }
  z_->next_in = nullptr;
  z_->avail_in = 0;
  return Error::None;
}

Error PullInflater::Next(const uint8_t** data, size_t* size) {
  *data = out_;
  *size = 0;
  if (error_ != Error::None) return error_;
  if (ended_) return Error::None;
  z_stream& z = *z_;
  for (;;) {
    if (z.avail_in == 0 && fed_ < length_) {
      size_t n = length_ - fed_ < static_cast<int64_t>(kInputPieceSize)
                     ? static_cast<size_t>(length_ - fed_) : kInputPieceSize;
      if (!src_->ReadAt(pos_ + fed_, in_, n)) return error_ = Error::Io;
      z.next_in = in_;
      z.avail_in = static_cast<uInt>(n);
      fed_ += static_cast<int64_t>(n);
    }
    // Room for one byte past the limit at most.
    size_t space = kChunkSize;
    // The extra byte tells too much output from just enough: at the limit there is still room for
    // 1, so inflate can run on to the stream's end, while a byte written there takes produced_
    // past the limit.
    const int64_t room = limit_ - produced_ + 1;
    if (room < static_cast<int64_t>(space)) space = static_cast<size_t>(room);
    z.next_out = out_;
    z.avail_out = static_cast<uInt>(space);
    const int rc = inflate(&z, Z_NO_FLUSH);
    const size_t filled = space - z.avail_out;
    produced_ += static_cast<int64_t>(filled);
    if (produced_ > limit_) return error_ = Error::Damaged;
    // Z_BUF_ERROR only means that no progress was possible, so it is not taken as damage and the
    // checks below decide.
    if (rc == Z_STREAM_END) ended_ = true;
    else if (rc == Z_MEM_ERROR) return error_ = Error::NoMemory;
    else if (rc != Z_OK && rc != Z_BUF_ERROR) return error_ = Error::Damaged;
    if (filled > 0 || ended_) {
      *size = filled;
      return Error::None;
    }
    // No output and the stream wants more input: the block ran out before it.
    if (z.avail_in == 0 && fed_ == length_) return error_ = Error::Truncated;
  }
}

Error PullReader::Read(void* dst, size_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  while (n > 0) {
    if (left_ == 0) {
      if (Error e = inflater_.Next(&piece_, &left_); e != Error::None) return e;
      // Nothing without an error means the stream has ended; bytes copied before that stay in dst.
      if (left_ == 0) return Error::Truncated;
    }
    const size_t take = n < left_ ? n : left_;
    if (out) {
      std::memcpy(out, piece_, take);
      out += take;
    }
    piece_ += take;
    left_ -= take;
    n -= take;
  }
  return Error::None;
}

Error PullReader::AtEnd(bool* atEnd) {
  *atEnd = false;
  // The end shows only as an empty piece, so one more has to be asked for; if it brings data, that
  // is kept for the next Read.
  while (left_ == 0) {
    if (Error e = inflater_.Next(&piece_, &left_); e != Error::None) return e;
    if (left_ == 0) {
      *atEnd = true;
      return Error::None;
    }
  }
  return Error::None;
}

}  // namespace kbp
