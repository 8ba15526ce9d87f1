// Where streamed bytes go: a file being written, a counter, a buffer.
#pragma once

#include <cstddef>

namespace kbp {

class ByteSink { public: virtual ~ByteSink() = default;
  // Takes n bytes; false when they could not be written (an I/O failure).
  virtual bool Write(const void* data, size_t n) = 0; };

}  // namespace kbp
