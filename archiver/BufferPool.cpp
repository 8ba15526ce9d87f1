/*
 * Recycles byte buffers: Give stores an emptied buffer with its capacity, and Take picks a spare
 * by that figure or makes a new one.
 */
#include "BufferPool.h"

#include <algorithm>

namespace archiver {

namespace {
constexpr size_t kKeep = 2;
}

std::unique_ptr<kbp::ByteBuffer> BufferPool::Take(size_t capacity) {
  std::unique_ptr<kbp::ByteBuffer> buffer;
  // An index equal to the size means that no spare is chosen yet.
  size_t best = spares_.size();
  for (size_t i = 0; i < spares_.size(); ++i) {
    bool fits = spares_[i].capacity >= capacity;
    if (best == spares_.size()) {
      best = i;
      continue;
    }
    bool bestFits = spares_[best].capacity >= capacity;
    // With spares of 4 and 9 MB, a request for 3 takes the 4, one for 5 takes the 9, and one for
    // 12 takes the 9 and grows it.
    if (fits && (!bestFits || spares_[i].capacity < spares_[best].capacity)) best = i;
    if (!fits && !bestFits && spares_[i].capacity > spares_[best].capacity) best = i;
  }
  if (best < spares_.size()) {
    buffer = std::move(spares_[best].buffer);
    spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(best));
  } else {
    buffer = std::make_unique<kbp::ByteBuffer>();
  }
  buffer->Clear();
  buffer->Reserve(capacity);  // a failure shows when the buffer is filled
  return buffer;
}

void BufferPool::Give(std::unique_ptr<kbp::ByteBuffer> buffer) {
  if (!buffer) return;
  size_t capacity = buffer->capacity();
  buffer->Clear();
  spares_.push_back({std::move(buffer), capacity});
  // The buffer just given may itself be the smallest and be dropped.
  if (spares_.size() > kKeep) {
    auto smallest = std::min_element(spares_.begin(), spares_.end(),
                                     [](const Spare& a, const Spare& b) { return a.capacity < b.capacity; });
    spares_.erase(smallest);
  }
}

}  // namespace archiver
