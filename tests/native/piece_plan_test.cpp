// How files are cut into pieces: the same cut for every caller, 64-bit sizes throughout.
#include <gtest/gtest.h>

#include "archive/PiecePlan.h"

namespace kbp {
namespace {

constexpr int64_t kMiB = int64_t(1) << 20;

TEST(PiecePlan, CountsAndTheLastPieceAroundThresholdAndPieceSize) {
  const PieceLayout small{200000, 40000};
  const PieceLayout real;
  struct Case {
    PieceLayout layout;
    int64_t fileSize;
    int64_t pieces;
    size_t lastSize;
  } cases[] = {
      {small, 0, 0, 0},
      {small, 1, 0, 0},
      {small, 39999, 0, 0},
      {small, 40000, 0, 0},
      {small, 40001, 0, 0},
      {small, 199999, 0, 0},
      {small, 200000, 5, 40000},
      {small, 200001, 6, 1},
      {small, 7 * 40000 + 123, 8, 123},
      {real, 4 * kMiB - 1, 0, 0},
      {real, 4 * kMiB, 2, size_t(2 * kMiB)},
      {real, 4 * kMiB + 1, 3, 1},
      // Beyond 4 GiB: counts and starts must not wrap at 32 bits.
      {real, 5 * 1024 * kMiB, 2560, size_t(2 * kMiB)},
      {real, 5 * 1024 * kMiB + 7, 2561, 7},
      // A layout that cannot be used deflates every file whole.
      {PieceLayout{0, 40000}, 200000, 0, 0},
      {PieceLayout{200000, 0}, 200000, 0, 0},
      {PieceLayout{200000, kMaxPieceSize + 1}, int64_t(kMaxPieceSize) * 4, 0, 0},
  };
  for (const Case& c : cases) {
    PiecePlan plan(c.fileSize, c.layout);
    SCOPED_TRACE(testing::Message() << "size " << c.fileSize << " piece " << c.layout.pieceSize);
    EXPECT_EQ(plan.Count(), c.pieces);
    EXPECT_EQ(plan.Pieced(), c.pieces > 0);
    if (c.pieces == 0) continue;
    const int64_t last = c.pieces - 1;
    EXPECT_TRUE(plan.IsLast(last));
    EXPECT_FALSE(plan.IsLast(last - 1));
    EXPECT_EQ(plan.Size(last), c.lastSize);
    EXPECT_EQ(plan.Start(last) + static_cast<int64_t>(plan.Size(last)), c.fileSize);
    if (last > 0) EXPECT_EQ(plan.Size(last - 1), c.layout.pieceSize);
  }
}

}  // namespace
}  // namespace kbp
