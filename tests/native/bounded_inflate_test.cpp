// Streaming, bounded inflation: an entry to exactly its index size, the index within the bound
// that no real archive reaches. Blocks are read in pieces and output is handed on in pieces, so
// a bomb costs the bound, not its inflated size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "archive/IndexCodec.h"
#include "archive/EntryCodec.h"
#include "archive/Format.h"
#include "archive/IndexReader.h"

namespace kbp {
namespace {

using kbptest::Deflate;
using kbptest::Le32;
using kbptest::Pattern;

std::string Flood(uint64_t size, char c = 0, const std::string& head = "") {
  return kbptest::DeflateRepeated(size, c, head);
}

// Keeps what it is given (up to a point), the sizes of the pieces, and can fail on a piece.
class RecordingSink : public ByteSink {
 public:
  bool Write(const void* data, size_t n) override {
    pieces.push_back(n);
    total += n;
    if (failAt >= 0 && static_cast<int64_t>(pieces.size()) > failAt) return false;
    if (bytes.size() < (64u << 20)) bytes.append(static_cast<const char*>(data), n);
    return true;
  }
  std::vector<size_t> pieces;
  std::string bytes;
  uint64_t total = 0;
  int64_t failAt = -1;  // the number of pieces taken before a write fails
};

// A source that notes the largest read it was asked for.
class WatchedSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  bool ReadAt(int64_t pos, void* dst, size_t n) override {
    if (n > largestRead) largestRead = n;
    return MemorySource::ReadAt(pos, dst, n);
  }
  size_t largestRead = 0;
};

class StopAfter : public CodecObserver {
 public:
  explicit StopAfter(int64_t bytes) : bytes_(bytes) {}
  bool StopRequested() override { return consumed_ >= bytes_; }
  void Progress(int64_t consumed) override {
    EXPECT_GT(consumed, consumed_);
    consumed_ = consumed;
  }
  int64_t consumed_ = 0;

 private:
  int64_t bytes_;
};

TEST(InflateTo, EntriesInflateToExactlyTheirIndexSize) {
  const std::string data = Pattern(3 * kChunkSize + 17, 5);
  const std::string block = Deflate(data);
  const std::string bomb = Flood(1ull << 30);  // 1 GiB of zeros in about a megabyte
  const std::string prefix = "\x78\xDA";       // a few bytes in front, as in an archive
  struct Case {
    const char* name;
    std::string block;
    int64_t stored;  // -1: the whole block
    int64_t expected;
    Error verdict;
    uint64_t mostHandedOn;  // output that may reach the sink
  } cases[] = {
      {"exact size", block, -1, int64_t(data.size()), Error::None, data.size()},
      {"empty file", Deflate(""), -1, 0, Error::None, 0},
      {"one byte more than the index size", block, -1, int64_t(data.size()) - 1, Error::Damaged,
       data.size()},
      {"falls short of the index size", block, -1, int64_t(data.size()) + 1, Error::Damaged,
       data.size()},
      {"bomb with index size 10", bomb, -1, 10, Error::Damaged, 0},
      {"bomb with index size of a chunk", bomb, -1, int64_t(kChunkSize), Error::Damaged,
       kChunkSize},
      {"block cut before its Adler-32", block, int64_t(block.size()) - 1, int64_t(data.size()),
       Error::Truncated, data.size()},
      {"block cut in half", block, int64_t(block.size()) / 2, int64_t(data.size()),
       Error::Truncated, data.size()},
      {"no block", block, 0, 0, Error::Truncated, 0},
      {"not zlib", "\x12\x34\x56\x78\x9A\xBC\xDE\xF0", -1, 0, Error::Damaged, 0},
      {"bytes after the stream", block + "\x78\xDA\x01\x02", -1, int64_t(data.size()),
       Error::None, data.size()},
  };
  EntryInflater inflater;  // one for the whole table: nothing of a case may reach the next
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = prefix + c.block;
    WatchedSource src(file.data(), file.size());
    RecordingSink sink;
    int64_t stored = c.stored < 0 ? int64_t(c.block.size()) : c.stored;
    EXPECT_EQ(inflater.InflateTo(src, int64_t(prefix.size()), stored, c.expected, sink), c.verdict);
    EXPECT_LE(sink.total, c.mostHandedOn);
    EXPECT_LE(src.largestRead, kInputPieceSize);
    for (size_t i = 0; i + 1 < sink.pieces.size(); ++i) EXPECT_EQ(sink.pieces[i], kChunkSize);
    if (c.verdict == Error::None) EXPECT_TRUE(sink.bytes == data || c.expected == 0);
  }
}

TEST(InflateTo, SinkFailuresAndCancelStopTheEntry) {
  const std::string data = Pattern(5 * kChunkSize, 6);
  const std::string block = Deflate(data);
  EntryInflater inflater;
  MemorySource src(block.data(), block.size());

  RecordingSink failing;
  failing.failAt = 2;
  EXPECT_EQ(inflater.InflateTo(src, 0, int64_t(block.size()), int64_t(data.size()), failing),
            Error::Io);
  EXPECT_EQ(failing.pieces.size(), 3u);

  RecordingSink sink;
  StopAfter stop(1);
  EXPECT_EQ(inflater.InflateTo(src, 0, int64_t(block.size()), int64_t(data.size()), sink, &stop),
            Error::Cancelled);
  EXPECT_LT(sink.total, data.size());

  // Progress counts block bytes up to the whole block.
  RecordingSink whole;
  StopAfter never(INT64_MAX);
  EXPECT_EQ(inflater.InflateTo(src, 0, int64_t(block.size()), int64_t(data.size()), whole, &never),
            Error::None);
  EXPECT_EQ(never.consumed_, int64_t(block.size()));
  EXPECT_TRUE(whole.bytes == data);
}

TEST(InflateTo, EntryRangeIsCheckedAgainstTheFile) {
  kbptest::ArchiveBuilder a;
  a.File("a.txt", "hello");
  const std::string file = "STUB" + a.Build();
  MemorySource src(file.data(), file.size());
  IndexLocation where;
  where.fileSize = int64_t(file.size());
  where.base = 4;
  const int64_t stored = a.Blocks()[0].size;
  const int64_t body = where.fileSize - where.base;
  struct Case {
    int64_t offset, stored;
    Error verdict;
  } cases[] = {
      {0, stored, Error::None},
      {body, 0, Error::Truncated},
      {body - stored + 1, stored, Error::OutOfRange},
      {body + 1, 0, Error::OutOfRange},
      {0, INT64_MAX, Error::OutOfRange},
  };
  EntryInflater inflater;
  for (const Case& c : cases) {
    IndexEntry entry{EntryKind::File, Span("a.txt"), c.offset, 5, c.stored};
    RecordingSink sink;
    EXPECT_EQ(InflateEntryTo(inflater, src, where, entry, sink), c.verdict)
        << c.offset << " " << c.stored;
    if (c.verdict == Error::None) EXPECT_EQ(sink.bytes, "hello");
  }
}

TEST(IndexBound, TheIndexIsReadWithinItsBound) {
  const int64_t bound = MaxIndexTextLength(0);
  ASSERT_EQ(bound, kFolderLinesAllowance);
  const std::string text = "DIRECTORY|d|-|0|0|0\r\n";
  const std::string sound = Deflate(Le32(uint32_t(text.size())) + text);
  auto ofLength = [](int64_t n) { return Flood(uint64_t(n), 'x', Le32(uint32_t(n))); };
  struct Case {
    const char* name;
    std::string block;  // the index block: zlib of N and what follows it
    Error verdict;
    int64_t textLength;
  } cases[] = {
      {"a sound index", sound, Error::None, int64_t(text.size())},
      {"just under the bound", ofLength(bound - 1), Error::None, bound - 1},
      {"at the bound", ofLength(bound), Error::None, bound},
      {"length one past the bound", ofLength(bound + 1), Error::OutOfRange, 0},
      {"1.5 GiB of text", ofLength(int64_t(3) << 29), Error::OutOfRange, 0},
      {"1.5 GiB behind a short text", Flood(3ull << 29, 0, Le32(uint32_t(text.size())) + text),
       Error::Damaged, 0},
      {"cut before its Adler-32", sound.substr(0, sound.size() - 4), Error::Truncated, 0},
      {"cut inside its Adler-32", sound.substr(0, sound.size() - 1), Error::Truncated, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = c.block + kbptest::Trailer(c.block.size());  // no body
    MemorySource src(file.data(), file.size());
    IndexLocation where;
    ASSERT_EQ(LocateIndex(src, Layout::Plain, &where), Error::None);
    ByteBuffer out;
    EXPECT_EQ(ReadIndexText(src, where, &out), c.verdict);
    EXPECT_EQ(int64_t(out.size()), c.textLength);
    if (c.block == sound)
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), out.size()), text);
  }
}

TEST(IndexBound, FileLinesWidenTheBound) {
  // One empty file in the body leaves room for one more line of the longest kind.
  EXPECT_EQ(MaxIndexTextLength(kMinEntryBlockSize), kFolderLinesAllowance + kMaxIndexLineLength);
  // A large body: the ceiling that the 32-bit writer cannot pass.
  EXPECT_EQ(MaxIndexTextLength(INT64_MAX), kMaxIndexTextLength);
  // An archive of many empty files with the longest lines reads.
  kbptest::ArchiveBuilder a;
  const std::string longPath(2 * 32767, 'p');
  for (int i = 0; i < 3; ++i) a.File(longPath.substr(0, longPath.size() - i), "");
  const std::string file = a.Build();
  MemorySource src(file.data(), file.size());
  IndexLocation where;
  ASSERT_EQ(LocateIndex(src, Layout::Plain, &where), Error::None);
  ByteBuffer text;
  EXPECT_EQ(ReadIndexText(src, where, &text), Error::None);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data()), text.size()), a.IndexText());
}

}  // namespace
}  // namespace kbp
