// A text of bounded length in a buffer of its own: the stub's paths and report texts, without
// the heap or the standard library. A text that would not fit is marked as overflowed (and kept
// terminated), so that a cut path is never used as if it were whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace stub {

template <size_t Capacity>
class FixedText {
 public:
  FixedText() { buf_[0] = 0; }

  FixedText& Add(const char* s, size_t n) {
    size_t room = Capacity - 1 - size_;
    if (n > room) {
      overflowed_ = true;
      n = room;
    }
    std::memcpy(buf_ + size_, s, n);
    size_ += n;
    buf_[size_] = 0;
    return *this;
  }
  FixedText& Add(const char* s) { return Add(s, std::strlen(s)); }
  FixedText& AddNumber(uint64_t v) {
    char digits[20];
    size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    char text[20];
    for (size_t i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    return Add(text, n);
  }
  void Clear() {
    size_ = 0;
    buf_[0] = 0;
    overflowed_ = false;
  }

  const char* c_str() const { return buf_; }
  size_t size() const { return size_; }
  bool overflowed() const { return overflowed_; }

 private:
  char buf_[Capacity];
  size_t size_ = 0;
  bool overflowed_ = false;
};

}  // namespace stub
