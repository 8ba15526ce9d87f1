// Reading entry blocks through the read-ahead cache: the same bytes as direct reads, with few
// reads of the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/ReadAhead.h"

namespace kbp {
namespace {

class CountingSource : public ByteSource {
 public:
  explicit CountingSource(const std::string& bytes) : memory_(bytes.data(), bytes.size()) {}
  int64_t Size() override { return memory_.Size(); }
  bool ReadAt(int64_t pos, void* dst, size_t n) override {
    ++reads;
    return !fail && memory_.ReadAt(pos, dst, n);
  }
  int reads = 0;
  bool fail = false;

 private:
  MemorySource memory_;
};

std::string FileBytes() {
  std::string s(1000, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 7 + i / 256);
  return s;
}

TEST(ReadAhead, ServesRangesLikeDirectReadsWithFewReads) {
  struct Read {
    int64_t pos;
    size_t n;
    bool ok;
    int innerReads;  // reads of the file so far
  };
  // Window of 100 bytes over a file of 1000.
  const std::vector<Read> reads = {
      {0, 10, true, 1},     // fills [0, 100)
      {10, 30, true, 1},    // consecutive: from the cache
      {40, 60, true, 1},    // up to the end of the window exactly
      {90, 20, true, 2},    // straddles the end: refill from 90
      {50, 10, true, 3},    // backwards: refill from 50
      {50, 0, true, 3},     // nothing to read
      {200, 51, true, 4},   // more than half the window: read directly
      {200, 10, true, 5},   // so the cache did not keep it
      {950, 40, true, 6},   // near the end: the window shrinks to the file
      {990, 10, true, 6},   // the last bytes, from the cache
      {995, 10, false, 6},  // past the end, known from the size
      {-1, 1, false, 6},
  };
  const std::string bytes = FileBytes();
  CountingSource file(bytes);
  ReadAheadCache cache(100);
  for (const Read& r : reads) {
    std::string got(r.n, '\0');
    ReadAheadSource src(file, cache);
    EXPECT_EQ(src.ReadAt(r.pos, &got[0], r.n), r.ok) << r.pos;
    if (r.ok) EXPECT_EQ(got, bytes.substr(static_cast<size_t>(r.pos), r.n)) << r.pos;
    EXPECT_EQ(file.reads, r.innerReads) << r.pos;
  }
}

TEST(ReadAhead, ForgetAndFailedReadsLeaveNothingStale) {
  std::string bytes = FileBytes();
  CountingSource file(bytes);
  ReadAheadCache cache(100);
  char got[10];
  {
    ReadAheadSource src(file, cache);
    ASSERT_TRUE(src.ReadAt(0, got, sizeof got));
  }
  // The file changes under a new open: Forget makes the next read see it.
  bytes[5] = 'X';
  CountingSource reopened(bytes);
  cache.Forget();
  {
    ReadAheadSource src(reopened, cache);
    ASSERT_TRUE(src.ReadAt(0, got, sizeof got));
    EXPECT_EQ(got[5], 'X');
  }
  // A refill that fails keeps nothing: the next read goes to the file again.
  reopened.fail = true;
  {
    ReadAheadSource src(reopened, cache);
    EXPECT_FALSE(src.ReadAt(500, got, sizeof got));
    reopened.fail = false;
    ASSERT_TRUE(src.ReadAt(500, got, sizeof got));
    EXPECT_EQ(std::string(got, sizeof got), bytes.substr(500, 10));
  }
}

}  // namespace
}  // namespace kbp
