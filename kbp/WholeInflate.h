// The fast way for an entry that fits in memory: its block read whole and inflated by
// libdeflate in one call into a buffer of exactly the index size, which also checks that the
// stream ends there and that its Adler-32 is right. A budget shared by the workers bounds the
// memory all such buffers take at once; an entry that finds no room streams through zlib instead.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "archive/Error.h"

struct libdeflate_decompressor;

namespace kbptool {

// The largest index size inflated in one call.
constexpr int64_t kWholeEntryBound = int64_t(16) << 20;
// What the block and the output of all entries inflated in one call may take together.
constexpr int64_t kWholeEntryBudget = int64_t(40) << 20;

class MemoryBudget {
 public:
  explicit MemoryBudget(int64_t bytes) : left_(bytes) {}
  bool TryTake(int64_t bytes);
  void Give(int64_t bytes) { left_.fetch_add(bytes); }

 private:
  std::atomic<int64_t> left_;
};

class WholeInflater {
 public:
  WholeInflater();
  ~WholeInflater();
  WholeInflater(const WholeInflater&) = delete;
  WholeInflater& operator=(const WholeInflater&) = delete;

  // Inflates the zlib stream at the start of `block` into exactly `size` bytes at `out`:
  // Damaged when it is not a sound stream of exactly that size (bytes after its end are not
  // looked at; *sizeDisagrees tells a stream that is sound as far as it went but ends short of
  // the size or goes on past it), NoMemory when the decompressor could not be made.
  kbp::Error Inflate(const uint8_t* block, size_t stored, uint8_t* out, size_t size,
                     bool* sizeDisagrees);

 private:
  libdeflate_decompressor* d_;
};

}  // namespace kbptool
