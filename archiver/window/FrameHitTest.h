// Where the borderless main window's edges size it: the answer to WM_NCHITTEST.
#pragma once

namespace archiver {

// Hit-test codes, as Windows numbers them.
enum HitCode {
  kHitDefault = -1,  // not an edge: the window procedure's own answer applies
  kHitLeft = 10,
  kHitRight = 11,
  kHitTop = 12,
  kHitTopLeft = 13,
  kHitTopRight = 14,
  kHitBottom = 15,
  kHitBottomLeft = 16,
  kHitBottomRight = 17,
};

// x and y are client coordinates (the client area starts 1 pixel inside the window's frame,
// so the frame's left column is x = -1 and its top row y = -1); width and height are the
// window's outer size; frameX and frameY the system's sizing-frame metrics read at start (0
// when start-up stopped before reading them).
HitCode FrameHitTest(int x, int y, int width, int height, int frameX, int frameY);

}  // namespace archiver
