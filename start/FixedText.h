// A text of bounded length in a buffer of its own: the stub's paths and report texts, without
// the heap or the standard library. A text that would not fit is marked as overflowed (and kept
// terminated), so that a cut path is never used as if it were whole. Wide texts (paths, the
// report) take ASCII texts too, one unit per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace stub {

template <typename C, size_t Capacity>
class FixedText {
 public:
  FixedText() { buf_[0] = 0; }

  template <typename From>
  FixedText& Add(const From* s, size_t n) {
    static_assert(sizeof(From) <= sizeof(C), "no narrowing");
    size_t room = Capacity - 1 - size_;
    if (n > room) {
      overflowed_ = true;
      n = room;
    }
    for (size_t i = 0; i < n; ++i) buf_[size_ + i] = static_cast<C>(Unit(s[i]));
    size_ += n;
    buf_[size_] = 0;
    return *this;
  }
  template <typename From>
  FixedText& Add(const From* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return Add(s, n);
  }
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
  // Cuts the text back to its first n units.
  void Truncate(size_t n) {
    if (n < size_) {
      size_ = n;
      buf_[n] = 0;
    }
  }

  C* data() { return buf_; }
  const C* c_str() const { return buf_; }
  size_t size() const { return size_; }
  static constexpr size_t capacity() { return Capacity - 1; }
  bool overflowed() const { return overflowed_; }

 private:
  static unsigned Unit(char c) { return static_cast<unsigned char>(c); }
  static unsigned Unit(wchar_t c) { return static_cast<unsigned>(c); }

  C buf_[Capacity];
  size_t size_ = 0;
  bool overflowed_ = false;
};

}  // namespace stub
