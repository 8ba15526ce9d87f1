// Random-access reading of an archive file, so that the core needs no file API of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kbp {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The length of the file, or -1 when it cannot be told.
  virtual int64_t Size() = 0;
  // Reads exactly n bytes from pos; false when that is not possible.
  virtual bool ReadAt(int64_t pos, void* dst, size_t n) = 0;
};

// A source over bytes in memory (tests, the fuzz target).
class MemorySource : public ByteSource {
 public:
  MemorySource(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  int64_t Size() override { return static_cast<int64_t>(size_); }
  bool ReadAt(int64_t pos, void* dst, size_t n) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace kbp
