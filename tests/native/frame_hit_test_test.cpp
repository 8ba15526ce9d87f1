// The main window's sizing bands, as a table of points for frame metrics 4 and 0.
#include <gtest/gtest.h>

#include "archiver/window/FrameHitTest.h"

namespace archiver {
namespace {

struct Point {
  int x, y;      // client coordinates
  int frame;     // frameX = frameY
  HitCode want;
};

TEST(FrameHitTest, BandsOfTheBorderlessWindow) {
  // Outer size 585 x 553 (client 583 x 551). With metrics 4 the right band is x > 581 and the
  // bottom band y > 549, i.e. the last two window columns and rows.
  const Point table[] = {
      {-1, -1, 4, kHitTopLeft},      {0, -1, 4, kHitTop},          {581, -1, 4, kHitTop},
      {582, -1, 4, kHitTopRight},    {582, 0, 4, kHitRight},       {581, 0, 4, kHitDefault},
      {582, 550, 4, kHitBottomRight}, {583, 551, 4, kHitBottomRight}, {-1, 550, 4, kHitBottomLeft},
      {-1, 0, 4, kHitLeft},          {0, 550, 4, kHitBottom},      {0, 549, 4, kHitDefault},
      {300, 300, 4, kHitDefault},
      // Metrics 0: only the left and top frame lines size the window.
      {-1, -1, 0, kHitTopLeft},      {583, -1, 0, kHitTop},        {583, 551, 0, kHitDefault},
      {-1, 551, 0, kHitLeft},        {300, 551, 0, kHitDefault},
      // Metrics 8: the bottom-right corner covers 6 x 6 window pixels.
      {578, 546, 8, kHitBottomRight}, {577, 546, 8, kHitBottom},
  };
  for (const Point& p : table) {
    EXPECT_EQ(FrameHitTest(p.x, p.y, 585, 553, p.frame, p.frame), p.want)
        << "at " << p.x << "," << p.y << " frame " << p.frame;
  }
}

}  // namespace
}  // namespace archiver
