// The streaming deflater over more than 4 GiB: 64-bit counts all the way, a sink that sees every
// piece, and the stream inflating back to the bytes that went in.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "archive/ByteSink.h"
#include "archive/EntryCodec.h"
#include "archive/Format.h"

namespace kbp {
namespace {

// Inflates what it is given as it comes and checks the output against the generator.
class CheckingSink : public ByteSink {
 public:
  CheckingSink() { inflateInit(&z_); }
  ~CheckingSink() override { inflateEnd(&z_); }
  bool Write(const void* data, size_t n) override {
    received += static_cast<int64_t>(n);
    ++pieces;
    if (n > kOutputPieceSize) oversized = true;
    z_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z_.avail_in = static_cast<uInt>(n);
    std::vector<uint8_t> out(1 << 20);
    while (z_.avail_in > 0 && !ended) {
      z_.next_out = out.data();
      z_.avail_out = static_cast<uInt>(out.size());
      int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return false;
      size_t got = out.size() - z_.avail_out;
      adler = adler32(adler, out.data(), static_cast<uInt>(got));
      inflated += static_cast<int64_t>(got);
      if (rc == Z_STREAM_END) ended = true;
    }
    return true;
  }
  int64_t received = 0, inflated = 0, pieces = 0;
  uLong adler = adler32(0, nullptr, 0);
  bool ended = false, oversized = false;

 private:
  z_stream z_{};
};

TEST(StreamingDeflater, MoreThanFourGibibytesGoThroughWithSixtyFourBitCounts) {
  const int64_t total = (4LL << 30) + 3 * static_cast<int64_t>(kChunkSize) + 17;
  CheckingSink sink;
  EntryDeflater deflater;
  ASSERT_EQ(deflater.Start(&sink, nullptr), Error::None);
  // Zeros with the chunk's number at its start, so that no two chunks are alike.
  std::vector<uint8_t> chunk(kChunkSize, 0);
  uLong adler = adler32(0, nullptr, 0);
  for (int64_t done = 0; done < total;) {
    size_t n = total - done < static_cast<int64_t>(kChunkSize) ? static_cast<size_t>(total - done)
                                                               : kChunkSize;
    int64_t number = done / static_cast<int64_t>(kChunkSize);
    std::memcpy(chunk.data(), &number, sizeof number);
    adler = adler32(adler, chunk.data(), static_cast<uInt>(n));
    ASSERT_EQ(deflater.Feed(chunk.data(), n), Error::None);
    done += static_cast<int64_t>(n);
  }
  EXPECT_EQ(deflater.Consumed(), total);
  float rate = deflater.Rate();
  EXPECT_GT(rate, 99.0f);
  EXPECT_LE(rate, 100.0f);
  ASSERT_EQ(deflater.Finish(), Error::None);
  EXPECT_EQ(deflater.Produced(), sink.received);
  EXPECT_FALSE(sink.oversized);
  EXPECT_TRUE(sink.ended);
  EXPECT_EQ(sink.inflated, total);
  EXPECT_EQ(sink.adler, adler);
}

// A sink that refuses a piece stops the deflater with Io.
TEST(StreamingDeflater, RefusingSinkGivesIo) {
  struct Refusing : ByteSink {
    bool Write(const void*, size_t) override { return false; }
  } sink;
  EntryDeflater deflater;
  ASSERT_EQ(deflater.Start(&sink, nullptr), Error::None);
  std::vector<uint8_t> noise(4 * kChunkSize);
  uint32_t x = 7;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
  Error e = deflater.Feed(noise.data(), noise.size());
  if (e == Error::None) e = deflater.Finish();
  EXPECT_EQ(e, Error::Io);
}

}  // namespace
}  // namespace kbp
