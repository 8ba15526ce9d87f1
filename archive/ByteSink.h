// Where streamed output goes: the coders write their pieces here as they come.
#pragma once

#include <cstddef>

namespace kbp {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes n bytes; false when they could not be kept (the coder then stops).
  virtual bool Write(const void* data, size_t n) = 0;
};

}  // namespace kbp
