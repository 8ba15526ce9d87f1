/*
 * Inflates a whole zlib block in one call into a buffer of known size, and keeps a shared count of
 * the memory such buffers may take.
 */
#include "WholeInflate.h"

#include <libdeflate.h>

namespace kbptool {

// A failed exchange loads the current value into left, so the test is repeated on it and two
// threads cannot both take the last bytes.
bool MemoryBudget::TryTake(int64_t bytes) {
  int64_t left = left_.load();
  do {
    if (left < bytes) return false;
  } while (!left_.compare_exchange_weak(left, left - bytes));
  return true;
}

WholeInflater::WholeInflater() : d_(libdeflate_alloc_decompressor()) {}

WholeInflater::~WholeInflater() {
  if (d_) libdeflate_free_decompressor(d_);
}

kbp::Error WholeInflater::Inflate(const uint8_t* block, size_t stored, uint8_t* out, size_t size,
                                  bool* sizeDisagrees) {
  if (!d_) return kbp::Error::NoMemory;
  // Gives the library a real address when size is 0, whatever out is then.
  uint8_t none = 0;
  // With no count asked back, anything but exactly `size` bytes is a failure.
  libdeflate_result r =
      libdeflate_zlib_decompress(d_, block, stored, size ? out : &none, size, nullptr);
  *sizeDisagrees = r == LIBDEFLATE_SHORT_OUTPUT || r == LIBDEFLATE_INSUFFICIENT_SPACE;
  return r == LIBDEFLATE_SUCCESS ? kbp::Error::None : kbp::Error::Damaged;
}

}  // namespace kbptool
