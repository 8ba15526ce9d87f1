// Entries inflated the fast way (one libdeflate call into buffers a worker keeps) against the
// budget that bounds those buffers: every entry comes out right whether it fits, finds no room
// or is streamed, and what a worker keeps goes back to the budget.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "archive/IndexReader.h"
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
          ASSERT_EQ(InflateEntryTo(inflaters, src, where, index[i], sink, nullptr, budget,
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
      EXPECT_EQ(InflateEntryTo(inflaters, bad, badWhere, e, sink, nullptr, budget),
                Error::Damaged);
      IndexEntry longer = index[3];
      ++longer.size;
      bool disagrees = false;
      EXPECT_EQ(InflateEntryTo(inflaters, src, where, longer, sink, nullptr, budget, &disagrees),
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
    ASSERT_EQ(InflateEntryTo(first, src, where, entry, sink, nullptr, budget), Error::None);
    // Kept for the next entry: the budget is short by exactly the entry's buffers.
    EXPECT_TRUE(budget.TryTake(kWholeEntryBudget - need));
    EXPECT_FALSE(budget.TryTake(1));
    budget.Give(kWholeEntryBudget - need);
    // A second worker finds no room and streams; the first one goes on with its buffers.
    MemoryBudget none(0);
    StringSink other;
    ASSERT_EQ(InflateEntryTo(second, src, where, entry, other, nullptr, none), Error::None);
    EXPECT_TRUE(other.bytes == data);
    EXPECT_TRUE(Whole(none, 0));
  }
  EXPECT_TRUE(Whole(budget, kWholeEntryBudget));
}

}  // namespace
}  // namespace kbp
