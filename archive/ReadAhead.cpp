/*
 * Serves small reads from one cached window, refilled from the asked position on when the range is
 * not wholly held. Large ranges, and small ones when the window gets no memory, go straight to the
 * inner source.
 */
#include "ReadAhead.h"

#include <cstring>

namespace kbp {

bool ReadAheadSource::ReadAt(int64_t pos, void* dst, size_t n) {
  if (pos < 0) return false;
  ReadAheadCache& c = cache_;
  auto held = [&] {
    return c.start_ >= 0 && pos >= c.start_ &&
           static_cast<uint64_t>(pos - c.start_) <= c.bytes_.size() &&
           n <= c.bytes_.size() - static_cast<size_t>(pos - c.start_);
  };
  if (!held()) {
    if (n > c.window_ / 2) return inner_.ReadAt(pos, dst, n);
    int64_t size = inner_.Size();
    if (size < 0 || pos > size || static_cast<uint64_t>(size - pos) < n) return false;
    size_t length = static_cast<uint64_t>(size - pos) < c.window_
                        ? static_cast<size_t>(size - pos) : c.window_;
    // Marked empty first, so that a failed resize or read cannot leave start_ describing bytes
    // that are gone.
    c.start_ = -1;
    if (!c.bytes_.Resize(length)) return inner_.ReadAt(pos, dst, n);
    if (!inner_.ReadAt(pos, c.bytes_.data(), length)) return false;
    c.start_ = pos;
  }
  if (n > 0) std::memcpy(dst, c.bytes_.data() + (pos - c.start_), n);
  return true;
}

}  // namespace kbp
