// The gauge: values clamped into its range, and paints only when the whole percentage moves.
#include <gtest/gtest.h>
#include <windows.h>

#include "TestWindow.h"
#include "controls/Gauge.h"

namespace {

using testing_support::HostWindow;
using testing_support::PixelAt;
using testing_support::Settle;

class CountingGauge : public controls::Gauge {
 public:
  int paints = 0;

 protected:
  void Paint(HDC dc) override {
    ++paints;
    Gauge::Paint(dc);
  }
};

struct GaugeOnWindow {
  HostWindow window{240, 60};
  CountingGauge gauge;
  GaugeOnWindow() {
    window.host.Add(gauge);
    gauge.SetBounds(10, 20, 200, 20);
    Settle(window.hwnd());
    gauge.paints = 0;
  }
};

TEST(Gauge, ProgressIsClampedIntoTheRange) {
  GaugeOnWindow t;
  EXPECT_EQ(t.gauge.MaxValue(), 100);
  EXPECT_EQ(t.gauge.Progress(), 0);
  struct {
    int write, max, expected;
  } cases[] = {{37, 100, 37}, {-5, 100, 0}, {150, 100, 100}, {100, 100, 100}, {80, 50, 50}};
  for (auto c : cases) {
    t.gauge.SetMaxValue(c.max);
    t.gauge.SetProgress(c.write);
    EXPECT_EQ(t.gauge.Progress(), c.expected) << c.write << " of " << c.max;
  }
  // Lowering the maximum below the progress lowers the progress.
  t.gauge.SetMaxValue(100);
  t.gauge.SetProgress(90);
  t.gauge.SetMaxValue(60);
  EXPECT_EQ(t.gauge.Progress(), 60);
  EXPECT_EQ(t.gauge.PercentDone(), 100);
}

TEST(Gauge, PaintsOnlyWhenTheWholePercentageChanges) {
  GaugeOnWindow t;
  t.gauge.SetMaxValue(1000);
  t.gauge.paints = 0;
  struct {
    int write, percent, paints;  // paints so far
  } steps[] = {
      {5, 0, 0},      // 0.5 %: the percentage stays 0
      {10, 1, 1},     // 1 %
      {10, 1, 1},     // unchanged
      {19, 1, 1},     // 1.9 %: still 1
      {2000, 100, 2}, // clamped to 1000
      {5000, 100, 2}, // clamped to the same value
      {-1, 0, 3},
  };
  for (auto s : steps) {
    t.gauge.SetProgress(s.write);
    // Anything it asked to be painted later would show now.
    Settle(t.window.hwnd());
    EXPECT_EQ(t.gauge.PercentDone(), s.percent) << s.write;
    EXPECT_EQ(t.gauge.paints, s.paints) << s.write;
  }
}

TEST(Gauge, DrawsABlackBarOnWhiteInAFrame) {
  GaugeOnWindow t;
  t.gauge.SetProgress(50);
  HWND w = t.window.hwnd();
  Settle(w);  // a change right after a paint shows with the window's next paint
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  EXPECT_EQ(PixelAt(w, 10, 30), ::GetSysColor(COLOR_WINDOWFRAME));  // the frame
  EXPECT_EQ(PixelAt(w, 209, 30), ::GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(PixelAt(w, 15, 22), black);   // inside the bar, above the text
  EXPECT_EQ(PixelAt(w, 205, 22), white);  // beyond it
  // The bar covers half of the 198 inner columns: 11 .. 109.
  EXPECT_EQ(PixelAt(w, 109, 22), black);
  EXPECT_EQ(PixelAt(w, 110, 22), white);
  // The text "50%" straddles the bar's end: white ink on black, black ink on white.
  int whiteOnBar = 0, blackBeyond = 0;
  for (int y = 22; y < 38; ++y)
    for (int x = 90; x < 130; ++x) {
      COLORREF c = PixelAt(w, x, y);
      if (x < 110 && c == white) ++whiteOnBar;
      if (x >= 110 && c == black) ++blackBeyond;
    }
  EXPECT_GT(whiteOnBar, 0);
  EXPECT_GT(blackBeyond, 0);
}

// Small rows set 100 and then 0 within microseconds: such a burst paints at once no more than
// a few times, and the value it ends on shows with the window's next paint.
TEST(Gauge, ABurstOfChangesPaintsOnceAndShowsTheLastValue) {
  GaugeOnWindow t;
  HWND w = t.window.hwnd();
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  t.gauge.SetProgress(0);
  Settle(w);
  t.gauge.paints = 0;
  const DWORD start = ::GetTickCount();
  for (int i = 0; i < 200; ++i) t.gauge.SetProgress(i % 2 ? 0 : 100);
  t.gauge.SetProgress(100);
  const DWORD took = ::GetTickCount() - start;
  // One paint per fiftieth of a second that the burst took, and one to begin with.
  EXPECT_LE(t.gauge.paints, 2 + static_cast<int>(took / 20)) << took << " ms";
  Settle(w);
  EXPECT_EQ(PixelAt(w, 205, 22), black);  // the bar runs to the end
  t.gauge.SetProgress(0);
  Settle(w);
  EXPECT_EQ(PixelAt(w, 15, 22), white);
}

}  // namespace
