// The index codec and the entry codec against exact bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/EasyFunc.h"
#include "archive/EntryCodec.h"
#include "archive/Format.h"
#include "archive/IndexReader.h"

namespace kbp {
namespace {

std::vector<uint8_t> Bytes(const ByteBuffer& b) { return {b.data(), b.data() + b.size()}; }

std::string Text(const ByteBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

std::string Inflated(const ByteBuffer& block) {
  ByteBuffer out;
  EXPECT_EQ(InflateEntry(block.data(), block.size(), 0, &out), Error::None);
  return Text(out);
}

TEST(EntryCodec, EmptyFileIsTheEightByteStream) {
  ByteBuffer block;
  ASSERT_EQ(DeflateAll("", 0, &block), Error::None);
  EXPECT_EQ(Bytes(block), (std::vector<uint8_t>{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(Inflated(block), "");
}

TEST(EntryCodec, RoundTripsAroundTheChunkSize) {
  for (size_t size : {size_t(1), kChunkSize - 1, kChunkSize, kChunkSize + 1, 3 * kChunkSize}) {
    std::string data(size, '\0');
    uint32_t x = 12345;
    for (char& c : data) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24 & 0x0F);
    ByteBuffer block;
    ASSERT_EQ(DeflateAll(data.data(), data.size(), &block), Error::None) << size;
    ASSERT_GE(block.size(), 2u);
    EXPECT_EQ(block.data()[0], 0x78);
    EXPECT_EQ(block.data()[1], 0xDA);
    EXPECT_EQ(Inflated(block), data) << size;
  }
}

TEST(EntryCodec, RateIsTakenBeforeTheStreamIsFinished) {
  // Only the two header bytes are out when the rate is taken: 1000 bytes give 99.80 %.
  ByteBuffer block;
  EntryDeflater d(&block, nullptr);
  ASSERT_EQ(d.Start(), Error::None);
  std::string data(1000, 'a');
  ASSERT_EQ(d.Feed(data.data(), data.size()), Error::None);
  EXPECT_FLOAT_EQ(d.Rate(), 99.8f);
  ASSERT_EQ(d.Finish(), Error::None);
  EXPECT_EQ(Inflated(block), data);
}

TEST(EntryCodec, DamagedAndTruncatedBlocksAreErrors) {
  std::string data(300000, 'x');
  for (size_t i = 0; i < data.size(); i += 7) data[i] = static_cast<char>(i * 31);
  ByteBuffer block;
  ASSERT_EQ(DeflateAll(data.data(), data.size(), &block), Error::None);

  ByteBuffer out;
  EXPECT_EQ(InflateEntry(block.data(), block.size() / 2, 0, &out), Error::Truncated);
  out.Clear();
  EXPECT_EQ(InflateEntry(block.data(), block.size() - 1, 0, &out), Error::Truncated);

  ByteBuffer damaged;
  damaged.Append(block.data(), block.size());
  damaged.data()[damaged.size() - 1] ^= 0x55;  // the Adler-32
  out.Clear();
  EXPECT_EQ(InflateEntry(damaged.data(), damaged.size(), 0, &out), Error::Damaged);
  out.Clear();
  const uint8_t notZlib[] = {0x12, 0x34, 0x56};
  EXPECT_EQ(InflateEntry(notZlib, sizeof notZlib, 0, &out), Error::Damaged);
}

TEST(IndexCodec, AddIndexLineJoinsWithBarsAndCreatesTheList) {
  std::unique_ptr<StringList> lines;
  StringList& l = AddIndexLine(lines, {"FILE", "a b\\Bob's.txt", "0", "10", "8", "0.00 %"});
  ASSERT_TRUE(lines);
  EXPECT_EQ(&l, lines.get());
  AddIndexLine(lines, {"DIRECTORY", "a b", "-", "0", "0", "0"});
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[0], "FILE|a b\\Bob's.txt|0|10|8|0.00 %");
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
  EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(content.data())), text.size());
  EXPECT_EQ(content.substr(4), text);

  ByteBuffer back;
  ASSERT_EQ(DecompressString(std::move(block), &back), Error::None);
  EXPECT_EQ(Text(back), text);
}

TEST(IndexCodec, DecompressStringRefusesShortOrNegativeLengths) {
  struct Case {
    const char* name;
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
    EXPECT_EQ(DecompressString(std::move(block), &text), c.expected) << c.name;
    if (c.expected == Error::None) EXPECT_EQ(Text(text), "ab");
  }
}

}  // namespace
}  // namespace kbp
