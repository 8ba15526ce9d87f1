// The index codec and the entry codec against exact bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/IndexCodec.h"
#include "archive/DecimalText.h"
#include "archive/EntryCodec.h"
#include "archive/FileDeflate.h"
#include "archive/Format.h"
#include "archive/IndexReader.h"

namespace kbp {
namespace {

// Copies the buffer into a vector through its pointer range, so that gtest can compare it and
// print the bytes when a check fails.
std::vector<uint8_t> Bytes(const ByteBuffer& b) { return {b.data(), b.data() + b.size()}; }

std::string Text(const ByteBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Uses EXPECT rather than ASSERT because ASSERT can only return from a void function. After a
// failed inflation the caller still gets whatever text was put out, and its own comparison fails
// as well.
std::string Inflated(const ByteBuffer& block) {
  ByteBuffer out;
  EXPECT_EQ(InflateEntry(block.data(), block.size(), 0, &out), Error::None);
  return Text(out);
}

TEST(EntryCodec, EmptyFileIsTheEightByteStream) {
  ByteBuffer block;
  ASSERT_EQ(DeflateAll("", 0, &block), Error::None);
  // The zlib header 78 DA, an empty final block with fixed codes (03 00), then the Adler-32 of no
  // data, which is 1, high byte first.
  EXPECT_EQ(Bytes(block), (std::vector<uint8_t>{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(Inflated(block), "");
}

TEST(EntryCodec, RoundTripsAroundTheChunkSize) {
  // One byte, then both sides of the chunk boundary and several whole chunks, where a loop that
  // works by chunks could lose or repeat a byte.
  for (size_t size : {size_t(1), kChunkSize - 1, kChunkSize, kChunkSize + 1, 3 * kChunkSize}) {
    std::string data(size, '\0');
    uint32_t x = 12345;
    // The shift is done before the mask, so each byte is the low four bits of x's top byte, a
    // value from 0 to 15. The product wraps modulo 2^32, which is defined for unsigned types, so
    // each run gets the same data.
    for (char& c : data) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24 & 0x0F);
    ByteBuffer block;
    ASSERT_EQ(DeflateAll(data.data(), data.size(), &block), Error::None) << size;
    // Stops the test here if the block is too short for the two header bytes read next.
    ASSERT_GE(block.size(), 2u);
    EXPECT_EQ(block.data()[0], 0x78);
    EXPECT_EQ(block.data()[1], 0xDA);
    EXPECT_EQ(Inflated(block), data) << size;
  }
}

TEST(EntryCodec, RatioIsThatOfTheFinishedBlockToTheFile) {
  // Once taken before the stream's end, which made every small file "99.xx %".
  struct Case {
    std::string content;
    const char* ratio;
  } cases[] = {
      {"", "0.00 %"},
      // Stored as it is: 2 header bytes, a 5-byte block header, the 5 bytes, the Adler-32.
      {"hello", "-220.00 %"},
      {std::string(1, 'x'), "-1100.00 %"},
  };
  for (const Case& c : cases) {
    MemorySource source(c.content.data(), c.content.size());
    ByteBuffer block;
    struct : ByteSink {
      ByteBuffer* out;
      bool Write(const void* d, size_t n) override { return out->Append(d, n); }
    } sink;
    // The pointer has no initial value, so it must be set before the first Write.
    sink.out = &block;
    FileDeflateResult result;
    ASSERT_EQ(DeflateFile(source, int64_t(c.content.size()), sink, nullptr, &result),
              Error::None);
    // "hello" becomes 2 + 5 + 5 + 4 = 16 bytes, and (1 - 16/5) * 100 = -220. A single 'x' becomes
    // 12 bytes, which gives -1100. The empty file has no size to divide by and is expected to show
    // zero, although its block takes 8 bytes.
    EXPECT_EQ(RatioText(result.rate), c.ratio) << c.content;
    EXPECT_EQ(Inflated(block), c.content);
  }
  // A compressible file: exactly its block's share.
  const std::string text(100000, 'a');
  ByteBuffer block;
  ASSERT_EQ(DeflateAll(text.data(), text.size(), &block), Error::None);
  MemorySource source(text.data(), text.size());
  struct : ByteSink {
    int64_t n = 0;
    // Adds up the sizes and keeps no bytes; the comma expression makes every write succeed.
    bool Write(const void*, size_t k) override { return (n += int64_t(k)), true; }
  } counting;
  FileDeflateResult result;
  ASSERT_EQ(DeflateFile(source, int64_t(text.size()), counting, nullptr, &result), Error::None);
  EXPECT_EQ(counting.n, int64_t(block.size()));
  EXPECT_FLOAT_EQ(result.rate, float((1.0 - double(block.size()) / 100000.0) * 100.0));
}

TEST(EntryCodec, DamagedAndTruncatedBlocksAreErrors) {
  std::string data(300000, 'x');
  // Breaks up the run of 'x' at every seventh byte, with the low byte of i * 31 (217 at i = 7).
  for (size_t i = 0; i < data.size(); i += 7) data[i] = static_cast<char>(i * 31);
  ByteBuffer block;
  ASSERT_EQ(DeflateAll(data.data(), data.size(), &block), Error::None);

  ByteBuffer out;
  EXPECT_EQ(InflateEntry(block.data(), block.size() / 2, 0, &out), Error::Truncated);
  out.Clear();
  // Only the last checksum byte is missing here. All the file's data is present, and the block
  // must still be refused.
  EXPECT_EQ(InflateEntry(block.data(), block.size() - 1, 0, &out), Error::Truncated);

  ByteBuffer damaged;
  damaged.Append(block.data(), block.size());
  // XOR with a nonzero value surely changes the byte while the length stays whole, so the verdict
  // is Damaged and not Truncated.
  damaged.data()[damaged.size() - 1] ^= 0x55;  // the Adler-32
  out.Clear();
  EXPECT_EQ(InflateEntry(damaged.data(), damaged.size(), 0, &out), Error::Damaged);
  out.Clear();
  // The low four bits of the first byte name the method, which is 8 for deflate; here they are 2,
  // so the header itself is wrong.
  const uint8_t notZlib[] = {0x12, 0x34, 0x56};
  EXPECT_EQ(InflateEntry(notZlib, sizeof notZlib, 0, &out), Error::Damaged);
}

// One deflater and one inflater serve a whole run of entries; what an earlier file left
// behind (a file given up half way, bytes after a stream's end, a damaged block) must not show
// in the next one.
TEST(EntryCodec, ReusedCodersMatchFreshOnes) {
  const PieceLayout pieced{200000, 40000};
  std::vector<std::string> files;
  // The order matters: files[2], the 300017 bytes, is the one given up half way below.
  for (size_t size : {size_t(0), size_t(1000), size_t(300017), size_t(5000)}) {
    std::string data(size, '\0');
    uint32_t x = static_cast<uint32_t>(size);
    for (char& c : data) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24 & 0x1F);
    files.push_back(data);
  }
  struct : ByteSink {
    ByteBuffer* out = nullptr;
    bool Write(const void* d, size_t n) override { return out->Append(d, n); }
  } sink;
  FileDeflater deflater;
  EntryInflater inflater;
  // A pieced file given up after its first piece, as a cancelled row leaves the deflater.
  struct StopSecond : CodecObserver {
    int asked = 0;
    // True on the second call only, so the deflater has work behind it when it stops and has to
    // act on that single answer.
    bool StopRequested() override { return ++asked == 2; }
  } stop;
  ByteBuffer abandoned;
  sink.out = &abandoned;
  FileDeflateResult result;
  MemorySource big(files[2].data(), files[2].size());
  ASSERT_EQ(deflater.Deflate(big, int64_t(files[2].size()), sink, &stop, &result, pieced),
            Error::Cancelled);
  // A damaged block, as a hostile archive leaves the inflater.
  ByteBuffer junk;
  // The two header bytes are valid. The next byte, FF, opens a block of the reserved type 3, so
  // the inflater fails inside the stream, after it has begun.
  const uint8_t notZlib[] = {0x78, 0xDA, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(inflater.Inflate(notZlib, sizeof notZlib, 0, &junk), Error::Damaged);

  for (const std::string& data : files) {
    ByteBuffer fresh, reused;
    MemorySource source(data.data(), data.size());
    sink.out = &fresh;
    ASSERT_EQ(DeflateFile(source, int64_t(data.size()), sink, nullptr, &result, pieced),
              Error::None);
    sink.out = &reused;
    // The same source serves both runs because it is read by position and needs no rewinding.
    ASSERT_EQ(deflater.Deflate(source, int64_t(data.size()), sink, nullptr, &result, pieced),
              Error::None);
    EXPECT_EQ(Bytes(reused), Bytes(fresh)) << data.size();

    // The block followed by bytes of another stream: only the block's own stream counts.
    ByteBuffer padded;
    padded.Append(fresh.data(), fresh.size());
    padded.Append("\x78\xDA\x01\x02", 4);
    ByteBuffer out;
    ASSERT_EQ(inflater.Inflate(padded.data(), padded.size(), 0, &out), Error::None) << data.size();
    EXPECT_EQ(Text(out), data);
  }
}

TEST(IndexCodec, AddIndexLineJoinsWithBarsAndCreatesTheList) {
  std::unique_ptr<StringList> lines;
  // The list pointer is null at this call; the second call below must add to the list made here.
  StringList& l = AddIndexLine(lines, {"FILE", "a b\\Bob's.txt", "0", "10", "8", "0.00 %"});
  ASSERT_TRUE(lines);
  EXPECT_EQ(&l, lines.get());
  AddIndexLine(lines, {"DIRECTORY", "a b", "-", "0", "0", "0"});
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[0], "FILE|a b\\Bob's.txt|0|10|8|0.00 %");
  // Each line ends in CR LF in the joined text, the last one too, while the lines in the list hold
  // no line ends.
  EXPECT_EQ(IndexText(*lines), "FILE|a b\\Bob's.txt|0|10|8|0.00 %\r\nDIRECTORY|a b|-|0|0|0\r\n");
}

TEST(IndexCodec, IndexBlockHoldsLengthThenText) {
  // A Korean path in code page 949 bytes ("사진\가.txt").
  const std::string text = "FILE|\xBB\xE7\xC1\xF8\\\xB0\xA1.txt|0|0|8|0.00 %\r\n";
  ByteBuffer block;
  ASSERT_EQ(CompressString(text.data(), text.size(), &block), Error::None);
  EXPECT_EQ(block.data()[0], 0x78);
  EXPECT_EQ(block.data()[1], 0xDA);

  std::string content = Inflated(block);
  ASSERT_EQ(content.size(), 4 + text.size());
  // The length in front is four bytes, low byte first, and counts the text without itself.
  EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(content.data())), text.size());
  EXPECT_EQ(content.substr(4), text);

  ByteBuffer back;
  ASSERT_EQ(DecompressString(std::move(block), &back), Error::None);
  EXPECT_EQ(Text(back), text);
}

TEST(IndexCodec, DecompressStringRefusesShortOrNegativeLengths) {
  struct Case {
    const char* name;
    // Built with explicit lengths because the contents hold zero bytes. The literals are split
    // after the last escape, since "abc" are hex digits and would be read as part of it.
    std::string content;
    Error expected;
  } cases[] = {
      {"too short for the length", std::string("\x01\x00", 2), Error::Truncated},
      {"text shorter than N", std::string("\x10\x00\x00\x00" "abc", 7), Error::Truncated},
      {"negative N", std::string("\xFF\xFF\xFF\xFF" "abc", 7), Error::OutOfRange},
      {"extra bytes ignored", std::string("\x02\x00\x00\x00" "abcd", 8), Error::None},
  };
  for (const Case& c : cases) {
    ByteBuffer block, text;
    ASSERT_EQ(DeflateAll(c.content.data(), c.content.size(), &block), Error::None);
    // Every block is sound zlib, so the errors come from the length alone: 16 promised with 3
    // bytes there, FF FF FF FF as -1, and 2 with 4 bytes there, which yields "ab".
    EXPECT_EQ(DecompressString(std::move(block), &text), c.expected) << c.name;
    if (c.expected == Error::None) EXPECT_EQ(Text(text), "ab");
  }
}

}  // namespace
}  // namespace kbp
