// Spills and copies in pieces: what was written comes back in order from memory and from the
// scratch file, the stop flag is looked at between pieces, and a failing side is told apart.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/CopyInPieces.h"
#include "engine/Spill.h"

namespace enginetest {
namespace {

using engine::CopyResult;
using engine::Spill;

// The lambda and the spill it makes hold the caller's counter by address, so the counter has to
// outlive the spill. It goes up once for each scratch file the spill asks for, which shows the
// caller whether the bytes stayed in memory.
std::unique_ptr<Spill> SpillOf(const std::string& bytes, size_t memory, int* scratchFiles) {
  auto spill = std::make_unique<Spill>(
      [scratchFiles](engine::SystemCode*) {
        ++*scratchFiles;
        return std::make_unique<MemoryScratch>(nullptr);
      },
      memory);
  // Written in uneven parts, as a deflater writes.
  for (size_t at = 0; at < bytes.size(); at += 70001)
    EXPECT_TRUE(spill->Write(bytes.data() + at, std::min<size_t>(70001, bytes.size() - at)));
  return spill;
}

TEST(Spill, GivesBackWhatWasWrittenFromMemoryAndFromItsScratchFile) {
  const std::string bytes = Bytes(3 << 20, 9);
  struct Case {
    size_t memory;
    int scratchFiles;
  };
  // The counts rest on 3 << 20 bytes being too many for kMemoryBytes but not for four times as
  // many. With no memory at all, one scratch file still has to do.
  for (Case c : {Case{Spill::kMemoryBytes * 4, 0}, Case{Spill::kMemoryBytes, 1}, Case{0, 1}}) {
    SCOPED_TRACE(c.memory);
    int scratchFiles = 0;
    std::unique_ptr<Spill> spill = SpillOf(bytes, c.memory, &scratchFiles);
    EXPECT_EQ(scratchFiles, c.scratchFiles);
    EXPECT_EQ(spill->Size(), static_cast<int64_t>(bytes.size()));
    std::string out;
    CopyResult r = spill->CopyTo(
        [&](const void* d, size_t n) {
          out.append(static_cast<const char*>(d), n);
          return engine::SystemCode(0);
        },
        nullptr);
    EXPECT_TRUE(r.ok());
    // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both strings of 3 MiB.
    EXPECT_TRUE(out == bytes);
  }
}

TEST(CopyInPieces, LooksAtTheStopFlagBeforeEveryPieceAndTellsWhichSideFailed) {
  // Three full pieces and one of 5 bytes make four, the count the "whole" case expects.
  const int64_t count = 3 * static_cast<int64_t>(engine::kCopyPieceSize) + 5;
  struct Case {
    const char* name;
    int stopBeforePiece;  // -1: never
    int readFailsAt;      // piece, -1: never
    int writeFailsAt;
    CopyResult::Outcome outcome;
    int piecesWritten;
  };
  const Case cases[] = {
      {"whole", -1, -1, -1, CopyResult::Done, 4},
      {"stopped at once", 0, -1, -1, CopyResult::Stopped, 0},
      {"stopped half-way", 2, -1, -1, CopyResult::Stopped, 2},
      {"a read fails", -1, 1, -1, CopyResult::ReadFailed, 1},
      {"a write fails", -1, -1, 3, CopyResult::WriteFailed, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int asked = 0, read = 0, written = 0;
    // The counters number pieces from 0. A stop before piece 2 answers false twice and then true,
    // so two pieces are written; a read failing at piece 1 leaves only piece 0 written.
    CopyResult r = engine::CopyInPieces(
        count, [&](void*, size_t) { return engine::SystemCode(read++ == c.readFailsAt ? 5 : 0); },
        [&](const void*, size_t) {
          // The count goes up only after a success, so a failure at piece 3 leaves it at 3. Code
          // 28 differs from the reader's 5, so a mix-up of the sides would show.
          if (written == c.writeFailsAt) return engine::SystemCode(28);
          ++written;
          return engine::SystemCode(0);
        },
        [&] { return asked++ == c.stopBeforePiece; });
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(written, c.piecesWritten);
    if (c.outcome == CopyResult::ReadFailed) EXPECT_EQ(r.code, 5u);
    if (c.outcome == CopyResult::WriteFailed) EXPECT_EQ(r.code, 28u);
  }
}

}  // namespace
}  // namespace enginetest
