/*
 * Compares a client-coordinate point with the four edges and answers corners before sides, because
 * a corner point passes both of its side tests too.
 */
#include "archiver/window/FrameHitTest.h"

namespace archiver {

HitCode FrameHitTest(int x, int y, int width, int height, int frameX, int frameY) {
  const bool left = x < 0;
  const bool top = y < 0;
  const bool right = x > width - frameX;
  const bool bottom = y > height - frameY;
  if (left && top) return kHitTopLeft;
  if (right && top) return kHitTopRight;
  if (right && bottom) return kHitBottomRight;
  if (left && bottom) return kHitBottomLeft;
  if (left) return kHitLeft;
  if (top) return kHitTop;
  if (right) return kHitRight;
  if (bottom) return kHitBottom;
  return kHitDefault;
}

}  // namespace archiver
