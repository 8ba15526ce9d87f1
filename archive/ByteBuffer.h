// A growable block of bytes that owns its memory: the in-memory stream of the codec, the
// workers and the stub. Allocation failure is reported, never thrown, so the stub can use it
// without exception support.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kbp {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer();
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  // Makes room for at least n bytes in all; false when memory is exhausted.
  bool Reserve(size_t n);
  // Sets the size to n (new bytes are not initialised); false when memory is exhausted.
  bool Resize(size_t n);
  bool Append(const void* p, size_t n);
  void Clear() { size_ = 0; }
  // Frees the memory.
  void Release();

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kbp
