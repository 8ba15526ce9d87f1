// The next small file of a compression run, read on the window's thread while the worker
// compresses the current one, so that starting the next worker waits for no disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "BufferPool.h"
#include "archive/ByteBuffer.h"

namespace archiver {

class FilePrefetch {
 public:
  // Larger files are read when their row is reached: their reading costs little beside their
  // compression, and the memory of one file read ahead stays small.
  static constexpr uint64_t kMaxBytes = 4 << 20;

  // Reads `path`, the file of `row`, when it is no larger than kMaxBytes. Nothing is kept when
  // it cannot be read: the row reads it again, and reports the failure, when it is reached.
  void Load(size_t row, const std::wstring& path, BufferPool& pool);
  // The bytes read ahead for this row and path, or null (what was held for another row goes
  // back to the pool).
  std::unique_ptr<kbp::ByteBuffer> Take(size_t row, const std::wstring& path, BufferPool& pool);
  void Clear(BufferPool& pool);
  bool Holds(size_t row) const { return bytes_ && row_ == row; }

 private:
  size_t row_ = 0;
  std::wstring path_;
  std::unique_ptr<kbp::ByteBuffer> bytes_;
};

}  // namespace archiver
