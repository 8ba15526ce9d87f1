/*
 * Manages one malloc block with a used size and a capacity that is never smaller. Growth runs from
 * Append through Resize to Reserve, and a failed step leaves the old bytes and size as they were.
 */
#include "ByteBuffer.h"

#include <cstdlib>
#include <cstring>

namespace kbp {

ByteBuffer::~ByteBuffer() { std::free(data_); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  return *this;
}

bool ByteBuffer::Reserve(size_t n) {
  if (n <= capacity_) return true;
  void* p = std::realloc(data_, n);
  if (!p) return false;
  data_ = static_cast<uint8_t*>(p);
  capacity_ = n;
  return true;
}

bool ByteBuffer::Resize(size_t n) {
  if (n > capacity_) {
    // Grow geometrically so that repeated appends stay linear.
    size_t want = capacity_ + capacity_ / 2;
    // With capacity 100, a request for 101 takes 150 and one for 400 takes 400. The second test
    // catches a sum that wrapped.
    if (want < n || want < capacity_) want = n;
    if (!Reserve(want) && !Reserve(n)) return false;
  }
  size_ = n;
  return true;
}

bool ByteBuffer::Append(const void* p, size_t n) {
  if (n == 0) return true;
  size_t old = size_;
  // Growing may move the block, so `p` must not point into this buffer.
  if (n > SIZE_MAX - old || !Resize(old + n)) return false;
  std::memcpy(data_ + old, p, n);
  return true;
}

void ByteBuffer::Release() {
  std::free(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

}  // namespace kbp
