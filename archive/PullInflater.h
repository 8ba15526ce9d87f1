// Inflating a block of a file piece by piece, the reader asking for each piece of output: what
// reads an index or an extension block as a stream keeps one piece at a time, never the whole
// content.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteSource.h"
#include "Error.h"

struct z_stream_s;

namespace kbp {

class PullInflater {
 public:
  PullInflater() = default;
  ~PullInflater();
  PullInflater(const PullInflater&) = delete;
  PullInflater& operator=(const PullInflater&) = delete;

  // Starts on the block of `length` bytes at `pos` of `src`, whose output may not pass `limit`
  // bytes. `src` must outlive the reading.
  Error Begin(ByteSource& src, int64_t pos, int64_t length, int64_t limit);
  // The next piece of output, valid until the next call. At the stream's end (its Adler-32
  // checked) None with *size 0. Damaged when the data does not inflate or the output passes the
  // limit, Truncated when the block ends before its stream does, Io when it cannot be read.
  Error Next(const uint8_t** data, size_t* size);
  int64_t Produced() const { return produced_; }

 private:
  ByteSource* src_ = nullptr;
  z_stream_s* z_ = nullptr;
  uint8_t* in_ = nullptr;
  uint8_t* out_ = nullptr;
  int64_t pos_ = 0, length_ = 0, fed_ = 0, limit_ = 0, produced_ = 0;
  bool ended_ = false;
  Error error_ = Error::None;
};

// Exact reads over a PullInflater, across its pieces.
class PullReader {
 public:
  explicit PullReader(PullInflater& inflater) : inflater_(inflater) {}
  // After the inflater began anew.
  void Reset() {
    piece_ = nullptr;
    left_ = 0;
  }
  // Exactly `n` bytes into `dst` (nullptr: skipped); Truncated when the stream ends first.
  Error Read(void* dst, size_t n);
  // Whether the stream has ended with nothing left unread; None and *atEnd set, or the error.
  Error AtEnd(bool* atEnd);

 private:
  PullInflater& inflater_;
  const uint8_t* piece_ = nullptr;
  size_t left_ = 0;
};

}  // namespace kbp
