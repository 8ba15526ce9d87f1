// Reading many small, mostly consecutive ranges of a file (the entry blocks of an archive, in
// index order) in large pieces: one read of the file serves the blocks that follow, where a
// read per block would cost a system call or two each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteBuffer.h"
#include "ByteSource.h"

namespace kbp {

// The bytes read ahead, kept between reads. Forget() drops them (another file, or the same
// file opened anew).
class ReadAheadCache {
 public:
  explicit ReadAheadCache(size_t window) : window_(window) {}
  void Forget() { start_ = -1; }

 private:
  friend class ReadAheadSource;
  size_t window_;
  ByteBuffer bytes_;
  int64_t start_ = -1;  // file position of bytes_[0]; -1 when nothing is held
};

// A source over `inner` that serves reads from the cache and refills it a window at a time.
// A range larger than half the window is read directly.
class ReadAheadSource : public ByteSource {
 public:
  ReadAheadSource(ByteSource& inner, ReadAheadCache& cache) : inner_(inner), cache_(cache) {}
  int64_t Size() override { return inner_.Size(); }
  bool ReadAt(int64_t pos, void* dst, size_t n) override;

 private:
  ByteSource& inner_;
  ReadAheadCache& cache_;
};

}  // namespace kbp
