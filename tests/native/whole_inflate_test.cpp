// Entries inflated the fast way (one libdeflate call into buffers a worker keeps) against the
// budget that bounds those buffers: every entry comes out right whether it fits, finds no room
// or is streamed, and what a worker keeps goes back to the budget. Pieced entries with their
// piece map: inflated a piece at a time where the map matches, streamed where it does not, and
// damaged where it lies about where a piece ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "archive/IndexReader.h"
#include "archive/PieceDeflater.h"
#include "archive/PieceJoiner.h"
#include "archive/PieceMap.h"
#include "archive/WholeInflate.h"

namespace kbp {
namespace {

class StringSink : public ByteSink {
 public:
  bool Write(const void* data, size_t n) override {
    bytes.append(static_cast<const char*>(data), n);
    return true;
  }
  std::string bytes;
};

// The whole budget is there again: nothing was kept or lost.
bool Whole(MemoryBudget& budget, int64_t bytes) {
  if (!budget.TryTake(bytes)) return false;
  budget.Give(bytes);
  return !budget.TryTake(bytes + 1);
}

struct Stored {
  std::string data, block;
};

// Entries of growing and shrinking sizes, one above what a worker keeps and one above the
// bound of one call; each of them twice, so that kept buffers meet entries both larger and
// smaller than what they held.
std::vector<Stored> Entries() {
  std::vector<Stored> entries;
  for (size_t size : {size_t(0), size_t(1), size_t(100000), size_t(3) << 20, size_t(5) << 20,
                      size_t(17) << 20, size_t(70000), size_t(2) << 20}) {
    std::string data = kbptest::Pattern(size, static_cast<uint32_t>(size));
    std::string block = kbptest::Deflate(data);
    entries.push_back({data, block});
  }
  return entries;
}

TEST(WholeInflate, EveryEntryComesOutWhateverRoomTheBudgetHas) {
  const std::vector<Stored> entries = Entries();
  std::string file;
  std::vector<IndexEntry> index;
  for (const Stored& e : entries) {
    index.push_back({EntryKind::File, Span("f"), int64_t(file.size()), int64_t(e.data.size()),
                     int64_t(e.block.size())});
    file += e.block;
  }
  MemorySource src(file.data(), file.size());
  IndexLocation where;
  where.fileSize = int64_t(file.size());
  // No room at all, room for the small entries only, the process's budget.
  for (int64_t room : {int64_t(0), int64_t(1) << 20, kWholeEntryBudget}) {
    SCOPED_TRACE(room);
    MemoryBudget budget(room);
    {
      EntryInflaters inflaters;  // one worker for the whole table, both ways round
      for (int turn = 0; turn < 2; ++turn) {
        for (size_t k = 0; k < index.size(); ++k) {
          const size_t i = turn == 0 ? k : index.size() - 1 - k;
          StringSink sink;
          bool disagrees = true;
          ASSERT_EQ(InflateEntryTo(inflaters, src, where, index[i], Span(), sink, nullptr, budget,
                                   &disagrees),
                    Error::None)
              << i;
          EXPECT_TRUE(sink.bytes == entries[i].data) << i;
          EXPECT_FALSE(disagrees);
        }
      }
      // A damaged entry on the same buffers, and one whose index size is wrong.
      std::string broken = entries[3].block;
      broken[broken.size() / 2] ^= 0x55;
      MemorySource bad(broken.data(), broken.size());
      IndexLocation badWhere;
      badWhere.fileSize = int64_t(broken.size());
      IndexEntry e{EntryKind::File, Span("f"), 0, int64_t(entries[3].data.size()),
                   int64_t(broken.size())};
      StringSink sink;
      EXPECT_EQ(InflateEntryTo(inflaters, bad, badWhere, e, Span(), sink, nullptr, budget),
                Error::Damaged);
      IndexEntry longer = index[3];
      ++longer.size;
      bool disagrees = false;
      EXPECT_EQ(InflateEntryTo(inflaters, src, where, longer, Span(), sink, nullptr, budget, &disagrees),
                Error::Damaged);
      EXPECT_TRUE(disagrees);
    }
    EXPECT_TRUE(Whole(budget, room));
  }
}

TEST(WholeInflate, KeptBuffersStayWithinTheBudgetAndWhatAWorkerKeeps) {
  const std::string data = kbptest::Pattern(size_t(3) << 20, 7);
  const std::string block = kbptest::Deflate(data);
  MemorySource src(block.data(), block.size());
  IndexLocation where;
  where.fileSize = int64_t(block.size());
  IndexEntry entry{EntryKind::File, Span("f"), 0, int64_t(data.size()), int64_t(block.size())};
  const int64_t need = int64_t(data.size() + block.size());
  MemoryBudget budget(kWholeEntryBudget);
  {
    EntryInflaters first, second;
    StringSink sink;
    ASSERT_EQ(InflateEntryTo(first, src, where, entry, Span(), sink, nullptr, budget), Error::None);
    // Kept for the next entry: the budget is short by exactly the entry's buffers.
    EXPECT_TRUE(budget.TryTake(kWholeEntryBudget - need));
    EXPECT_FALSE(budget.TryTake(1));
    budget.Give(kWholeEntryBudget - need);
    // A second worker finds no room and streams; the first one goes on with its buffers.
    MemoryBudget none(0);
    StringSink other;
    ASSERT_EQ(InflateEntryTo(second, src, where, entry, Span(), other, nullptr, none), Error::None);
    EXPECT_TRUE(other.bytes == data);
    EXPECT_TRUE(Whole(none, 0));
  }
  EXPECT_TRUE(Whole(budget, kWholeEntryBudget));
}

// Notes the length of every read.
class ReadLog : public MemorySource {
 public:
  using MemorySource::MemorySource;
  bool ReadAt(int64_t pos, void* dst, size_t n) override {
    reads.push_back(n);
    return MemorySource::ReadAt(pos, dst, n);
  }
  std::vector<size_t> reads;
};

class StopAfter : public CodecObserver {
 public:
  explicit StopAfter(int64_t bytes) : bytes_(bytes) {}
  bool StopRequested() override { return consumed_ >= bytes_; }
  void Progress(int64_t consumed) override { consumed_ = consumed; }

 private:
  int64_t bytes_;
  int64_t consumed_ = 0;
};

// A file deflated in pieces of 64 KiB (17 of them) and joined, with the map the joiner made.
struct Pieced {
  std::string data, block, map;
};
Pieced MakePieced() {
  Pieced p;
  p.data = kbptest::Pattern((size_t(1) << 20) + 123, 11);
  PieceLayout layout;
  layout.threshold = 128 << 10;
  layout.pieceSize = 64 << 10;
  const PiecePlan plan(int64_t(p.data.size()), layout);
  MemorySource file(p.data.data(), p.data.size());
  PieceDeflater deflater;
  StringSink sink;
  PieceJoiner joiner(sink);
  EXPECT_EQ(joiner.Start(), Error::None);
  for (int64_t k = 0; k < plan.Count(); ++k) {
    DeflatedPiece piece;
    EXPECT_EQ(deflater.DeflatePiece(file, plan, k, &piece), Error::None);
    EXPECT_EQ(joiner.Append(piece), Error::None);
  }
  EXPECT_EQ(joiner.Finish(), Error::None);
  p.block = sink.bytes;
  const ByteBuffer& map = joiner.PieceMapPayload();
  p.map.assign(reinterpret_cast<const char*>(map.data()), map.size());
  return p;
}

// The map with piece k's length in the block changed by `by`.
std::string Moved(std::string map, uint32_t k, int by) {
  auto* p = reinterpret_cast<uint8_t*>(&map[8 + 4 * k]);
  PutLE32(p, GetLE32(p) + uint32_t(by));
  return map;
}

TEST(PieceMap, TheJoinersMapDescribesItsBlock) {
  const Pieced p = MakePieced();
  PieceMap map;
  ASSERT_TRUE(map.Read(Span(p.map.data(), p.map.size()), int64_t(p.data.size()),
                       int64_t(p.block.size())));
  EXPECT_EQ(map.Count(), 17u);
  EXPECT_EQ(map.InputLength(0), size_t(64) << 10);
  EXPECT_EQ(map.InputLength(16), 123u);
  // Each piece inflates on its own to its length.
  size_t at = 2;
  for (uint32_t k = 0; k < map.Count(); ++k) {
    std::string piece = p.block.substr(at, map.StoredLength(k));
    if (k + 1 < map.Count()) piece += std::string(reinterpret_cast<const char*>(kEmptyFinalBlock), 2);
    std::string out(map.InputLength(k), '\0');
    WholeInflater whole;
    EXPECT_EQ(whole.InflateRaw(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(),
                               reinterpret_cast<uint8_t*>(&out[0]), out.size()),
              Error::None);
    EXPECT_TRUE(out == p.data.substr(size_t(k) << 16, out.size())) << k;
    at += map.StoredLength(k);
  }
  EXPECT_EQ(at + 4, p.block.size());
  // Maps that do not fit the entry.
  const Span good(p.map.data(), p.map.size());
  EXPECT_FALSE(map.Read(good, int64_t(p.data.size()) + (64 << 10), int64_t(p.block.size())));
  EXPECT_FALSE(map.Read(good, int64_t(p.data.size()), int64_t(p.block.size()) + 1));
  const std::string longer = Moved(p.map, 3, 1);
  EXPECT_FALSE(map.Read(Span(longer.data(), longer.size()), int64_t(p.data.size()),
                        int64_t(p.block.size())));
  std::string noLength = kbptest::Le32(0) + p.map.substr(4);
  EXPECT_FALSE(map.Read(Span(noLength.data(), noLength.size()), int64_t(p.data.size()),
                        int64_t(p.block.size())));
}

TEST(PieceMap, PiecedEntriesInflateByTheirMapOrStreamWhereItDoesNotMatch) {
  const Pieced p = MakePieced();
  std::string badAdler = p.block;
  badAdler.back() ^= 1;
  std::string badPiece = p.block;
  badPiece[p.block.size() / 2] ^= 0x5A;
  struct Case {
    const char* name;
    std::string block, map;
    int64_t room;
    Error verdict;
    bool byMap;  // read a piece at a time
  } cases[] = {
      {"the joiner's map", p.block, p.map, kWholeEntryBudget, Error::None, true},
      {"no map", p.block, "", kWholeEntryBudget, Error::None, false},
      {"no room for a piece", p.block, p.map, 1000, Error::None, false},
      {"a map of another piece length", p.block,
       kbptest::Le32(128 << 10) + p.map.substr(4), kWholeEntryBudget, Error::None, false},
      {"lengths that do not add up", p.block, Moved(p.map, 16, 1), kWholeEntryBudget,
       Error::None, false},
      {"a boundary moved", p.block, Moved(Moved(p.map, 4, -1), 5, 1), kWholeEntryBudget,
       Error::Damaged, true},
      {"the Adler-32 wrong, by the map", badAdler, p.map, kWholeEntryBudget, Error::Damaged,
       true},
      {"the Adler-32 wrong, streamed", badAdler, "", kWholeEntryBudget, Error::Damaged, false},
      {"a piece damaged", badPiece, p.map, kWholeEntryBudget, Error::Damaged, true},
      // The last piece's data said to go on over two bytes that follow its final block.
      {"bytes after the last piece",
       p.block.substr(0, p.block.size() - 4) + "XY" + p.block.substr(p.block.size() - 4),
       Moved(p.map, 16, 2), kWholeEntryBudget, Error::Damaged, true},
      // Given up after the header: no piece is read.
      {"a bad header", "\x78\x9B" + p.block.substr(2), p.map, kWholeEntryBudget, Error::Damaged,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadLog src(c.block.data(), c.block.size());
    IndexLocation where;
    where.fileSize = int64_t(c.block.size());
    IndexEntry entry{EntryKind::File, Span("f"), 0, int64_t(p.data.size()),
                     int64_t(c.block.size())};
    MemoryBudget budget(c.room);
    {
      EntryInflaters inflaters;
      StringSink sink;
      EXPECT_EQ(InflateEntryTo(inflaters, src, where, entry, Span(c.map.data(), c.map.size()),
                               sink, nullptr, budget),
                c.verdict);
      if (c.verdict == Error::None) EXPECT_TRUE(sink.bytes == p.data);
      // By the map: the header, then piece 0's data in one read.
      PieceMap map;
      ASSERT_TRUE(map.Read(Span(p.map.data(), p.map.size()), entry.size,
                           int64_t(p.block.size())));
      EXPECT_EQ(src.reads.size() >= 2 && src.reads[0] == 2 &&
                    src.reads[1] == map.StoredLength(0),
                c.byMap);
    }
    EXPECT_TRUE(Whole(budget, c.room));
  }
}

TEST(PieceMap, APiecedEntryStopsBetweenPieces) {
  const Pieced p = MakePieced();
  MemorySource src(p.block.data(), p.block.size());
  IndexLocation where;
  where.fileSize = int64_t(p.block.size());
  IndexEntry entry{EntryKind::File, Span("f"), 0, int64_t(p.data.size()), int64_t(p.block.size())};
  EntryInflaters inflaters;
  StringSink sink;
  StopAfter stop(int64_t(p.block.size()) / 2);
  EXPECT_EQ(InflateEntryTo(inflaters, src, where, entry, Span(p.map.data(), p.map.size()), sink,
                           &stop),
            Error::Cancelled);
  EXPECT_GT(sink.bytes.size(), 0u);
  EXPECT_LT(sink.bytes.size(), p.data.size());
  EXPECT_TRUE(sink.bytes == p.data.substr(0, sink.bytes.size()));
}

}  // namespace
}  // namespace kbp
