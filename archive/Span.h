// A view of bytes inside a buffer that somebody else owns (an index line, a field).
#pragma once

#include <cstddef>
#include <cstring>

namespace kbp {

struct Span {
  const char* data = nullptr;
  size_t size = 0;

  Span() = default;
  Span(const char* p, size_t n) : data(p), size(n) {}
  explicit Span(const char* zstr) : data(zstr), size(std::strlen(zstr)) {}

  bool Equals(const char* zstr) const {
    size_t n = std::strlen(zstr);
    return n == size && std::memcmp(data, zstr, n) == 0;
  }
  bool empty() const { return size == 0; }
  char operator[](size_t i) const { return data[i]; }
};

}  // namespace kbp
