// The memory streams of the pipelines (file bytes, entry blocks, outputs) are handed back here
// when a row is done and taken again for the next row, instead of being freed and allocated
// anew: fresh memory is faulted in page by page, which costs more than the bytes it receives
// (about 3 ms per MB under Wine). Used on the window's thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "archive/ByteBuffer.h"

namespace archiver {

class BufferPool {
 public:
  // An empty buffer with room for `capacity` bytes where memory allows (a spare one when
  // there is one; the smallest that is large enough, else the largest, which then grows).
  std::unique_ptr<kbp::ByteBuffer> Take(size_t capacity);
  // Keeps the buffer's memory for a later Take; the two largest spares are kept.
  void Give(std::unique_ptr<kbp::ByteBuffer> buffer);
  size_t SpareCount() const { return spares_.size(); }

 private:
  struct Spare {
    std::unique_ptr<kbp::ByteBuffer> buffer;
    size_t capacity;  // its room
  };
  std::vector<Spare> spares_;
};

}  // namespace archiver
