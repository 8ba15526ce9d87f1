// The image button on a real window, driven by real pointer input: which frame it shows (read
// back from the screen; the test strips have one plain colour per frame), Down and OnClick.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "TestWindow.h"
#include "controls/TitleButton.h"
#include "win32/Handle.h"

namespace {

using controls::TitleButton;
using controls::WrapCaption;
using testing_support::HostWindow;
using testing_support::PixelAt;
using testing_support::PointerButton;
using testing_support::PointerTo;
using testing_support::Settle;

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
const COLORREF kYellow = RGB(255, 255, 0), kCyan = RGB(0, 255, 255), kMagenta = RGB(255, 0, 255);

// A strip of plain frames, `frame` pixels wide each.
HBITMAP MakeStrip(const std::vector<COLORREF>& frames, int frame = 15, int height = 15) {
  return testing_support::MakeBitmap(static_cast<int>(frames.size()) * frame, height,
                                     [&](int x, int) { return frames[x / frame]; });
}

struct ButtonOnWindow {
  static constexpr int kLeft = 50, kTop = 40;
  HostWindow window;
  TitleButton btn;
  int clicks = 0;
  bool upDownAtClick = false;
  int stateAtClick = -1;

  explicit ButtonOnWindow(std::vector<COLORREF> frames = {kRed, kGreen, kBlue}, int width = 15,
                          int height = 15, bool activates = false)
      : window(200, 120, activates) {
    win::UniqueGdi<HBITMAP> strip(MakeStrip(frames));
    win::UniqueGdi<HBITMAP> tog(MakeStrip({kYellow, kCyan, kMagenta}));
    btn.SetStrip(strip.get());
    btn.SetToggleStrip(tog.get());
    window.host.Add(btn);
    btn.SetBounds(kLeft, kTop, width, height);
    btn.OnClick = [this] {
      ++clicks;
      upDownAtClick = btn.Down();
      stateAtClick = btn.State();
    };
    PointerTo(window.hwnd(), 180, 100);  // on the window, off the button
    Settle(window.hwnd());
  }
  // The colour at a point of the button.
  COLORREF At(int x, int y) {
    Settle(window.hwnd());
    return PixelAt(window.hwnd(), kLeft + x, kTop + y);
  }
  COLORREF Shown() { return At(btn.Width() / 2, btn.Height() / 2); }
};

enum Step { In, InElsewhere, Out, Away, LDown, LUp, RDown, RUp, MDown, MUp };

void Do(ButtonOnWindow& t, Step step) {
  HWND w = t.window.hwnd();
  switch (step) {
    case In: PointerTo(w, ButtonOnWindow::kLeft + 7, ButtonOnWindow::kTop + 7); break;
    case InElsewhere: PointerTo(w, ButtonOnWindow::kLeft + 3, ButtonOnWindow::kTop + 11); break;
    case Out: PointerTo(w, 150, 90); break;
    case Away:
      PointerTo(w, 700, 600);
      // The window learns that the pointer left it from its mouse tracking, a little later.
      testing_support::PumpUntil([&] { return t.btn.State() != 1; }, 3000);
      break;
    case LDown: PointerButton(MOUSEEVENTF_LEFTDOWN); break;
    case LUp: PointerButton(MOUSEEVENTF_LEFTUP); break;
    case RDown: PointerButton(MOUSEEVENTF_RIGHTDOWN); break;
    case RUp: PointerButton(MOUSEEVENTF_RIGHTUP); break;
    case MDown: PointerButton(MOUSEEVENTF_MIDDLEDOWN); break;
    case MUp: PointerButton(MOUSEEVENTF_MIDDLEUP); break;
  }
}

struct MouseCase {
  const char* name;
  std::vector<Step> steps;
  COLORREF shown;
  bool upDown;
  int clicks;
  int stateAtClick;  // the frame number OnClick saw
  // A release away from all our windows reaches the window that holds the capture only while
  // it is the foreground window, which a click on it makes it.
  bool activates = false;
};

TEST(TitleButton, FramesUpDownAndClicksFollowThePointer) {
  const MouseCase cases[] = {
      {"pointer comes over", {In}, kGreen, false, 0, -1},
      {"left press", {In, LDown}, kBlue, false, 0, -1},
      {"click", {In, LDown, LUp}, kRed, true, 1, 2},
      {"two clicks", {In, LDown, LUp, LDown, LUp}, kRed, false, 2, 2},
      {"after a click, moving on the button", {In, LDown, LUp, InElsewhere}, kRed, true, 1, 2},
      {"after a click, out and back", {In, LDown, LUp, Out, In}, kGreen, true, 1, 2},
      {"held, out", {In, LDown, Out}, kRed, false, 0, -1},
      {"held, out and back", {In, LDown, Out, In}, kGreen, false, 0, -1},
      {"held, out and back, release", {In, LDown, Out, In, LUp}, kRed, true, 1, 1},
      {"release outside", {In, LDown, Out, LUp}, kRed, true, 0, -1},
      {"release off the window", {In, LDown, Away, LUp}, kRed, true, 0, -1, true},
      {"right press", {In, RDown}, kGreen, false, 0, -1},
      {"right click", {In, RDown, RUp}, kGreen, false, 0, -1},
      {"middle click", {In, MDown, MUp}, kGreen, false, 0, -1},
      {"pointer leaves the window", {In, Away}, kRed, false, 0, -1},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonOnWindow t({kRed, kGreen, kBlue}, 15, 15, c.activates);
    EXPECT_EQ(t.Shown(), kRed);
    for (Step s : c.steps) Do(t, s);
    EXPECT_EQ(t.Shown(), c.shown);
    EXPECT_EQ(t.btn.Down(), c.upDown);
    EXPECT_EQ(t.clicks, c.clicks);
    // OnClick runs before the release's own handling: the frame of the press (hover when the
    // pointer went out and came back while held), Down not yet flipped.
    EXPECT_EQ(t.stateAtClick, c.stateAtClick);
    if (c.clicks) {
      EXPECT_EQ(t.upDownAtClick, !c.upDown);
    }
  }
}

TEST(TitleButton, AToggleShowsTheSecondStripWhileDown) {
  ButtonOnWindow t;
  t.btn.SetToggle(true);
  Do(t, In);
  EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
  for (Step s : {LDown, LUp}) Do(t, s);
  EXPECT_TRUE(t.btn.Down());
  EXPECT_EQ(t.Shown(), kYellow);
  Do(t, Out);
  Do(t, In);
  EXPECT_EQ(t.Shown(), kCyan);
  Do(t, LDown);
  EXPECT_EQ(t.Shown(), kMagenta);
  Do(t, LUp);
  EXPECT_TRUE(t.upDownAtClick);  // the second click saw the button down
  EXPECT_FALSE(t.btn.Down());
  EXPECT_EQ(t.Shown(), kRed);

  // Not a toggle: Down flips all the same, but the second strip never shows.
  t.btn.SetToggle(false);
  for (Step s : {LDown, LUp}) Do(t, s);
  EXPECT_TRUE(t.btn.Down());
  EXPECT_EQ(t.Shown(), kRed);
  EXPECT_EQ(t.clicks, 3);
}

TEST(TitleButton, FrameStretchingAndStripGeometry) {
  // A button larger than one frame shows it stretched over all of it.
  {
    ButtonOnWindow t({kRed, kGreen, kBlue}, 45, 30);
    for (auto [x, y] : {std::pair{0, 0}, {44, 0}, {0, 29}, {44, 29}, {22, 15}})
      EXPECT_EQ(t.At(x, y), kRed) << x << "," << y;
    testing_support::HoldForScreenshot();
  }
  // A strip of two frames: pressed, the work image keeps the frame painted before.
  {
    ButtonOnWindow t({kRed, kGreen});
    Do(t, In);
    Do(t, LDown);
    EXPECT_EQ(t.btn.State(), 2);
    EXPECT_EQ(t.Shown(), kGreen);
  }
  // A wider frame takes other columns of the strip: 15-pixel columns c0..c5, frames of 30.
  {
    const std::vector<COLORREF> cols{kRed, kGreen, kBlue, kYellow, kCyan, kMagenta};
    ButtonOnWindow t(cols, 30, 15);
    t.btn.SetFrameWidth(30);
    EXPECT_EQ(t.At(5, 7), kRed);
    EXPECT_EQ(t.At(20, 7), kGreen);
    PointerTo(t.window.hwnd(), ButtonOnWindow::kLeft + 10, ButtonOnWindow::kTop + 7);
    EXPECT_EQ(t.At(5, 7), kBlue);
    EXPECT_EQ(t.At(20, 7), kYellow);
  }
}

TEST(TitleButton, WrappingClosesALineBeforeTheCharacterThatOverflowsIt) {
  auto sixEach = [](const std::string& s) { return 6 * static_cast<int>(s.size()); };
  struct Case {
    const char* caption;
    int available;
    std::vector<std::string> lines;
  } cases[] = {
      {"ABCDEFG", 20, {"ABC", "DEF", "G"}},
      {"ABCDEF", 18, {"ABC", "DEF"}},           // exactly the width still fits
      {"AB", 5, {"", "A", "B"}},                // the first character alone is too wide
      {"\xB0\xA1\xB3\xAA\xB4\xD9", 20, {"\xB0\xA1", "\xB3\xAA", "\xB4\xD9"}},  // "가나다": whole
      {"", 20, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapCaption(c.caption, c.available, sixEach), c.lines) << c.caption;
  }
}

// Rows of the button that hold caption ink (pixels darker than the white frame).
std::vector<int> InkRows(ButtonOnWindow& t, int width, int height) {
  Settle(t.window.hwnd());
  std::vector<int> rows;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      COLORREF c = PixelAt(t.window.hwnd(), ButtonOnWindow::kLeft + x, ButtonOnWindow::kTop + y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 160) {
        rows.push_back(y);
        break;
      }
    }
  return rows;
}

TEST(TitleButton, ACaptionTooWideForTheButtonIsDrawnOnLinesOf14Pixels) {
  const COLORREF white = RGB(255, 255, 255);
  ButtonOnWindow t({white, white, white}, 30, 60);
  t.btn.SetFrameWidth(30);
  t.btn.SetFrameHeight(60);
  win::UniqueGdi<HBITMAP> strip(MakeStrip({white, white, white}, 30, 60));
  t.btn.SetStrip(strip.get());
  EXPECT_TRUE(InkRows(t, 30, 60).empty());

  t.btn.SetCaption("MMMMMMMM");
  std::vector<int> rows = InkRows(t, 30, 60);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 3);  // line 0 starts at y = 3
  auto inBand = [&](int top) {
    for (int y : rows)
      if (y >= top && y < top + 14) return true;
    return false;
  };
  EXPECT_TRUE(inBand(3));
  EXPECT_TRUE(inBand(17));
  testing_support::HoldForScreenshot();

  // A caption that fits stays on one line, centred on the frame.
  t.btn.SetCaption("i");
  rows = InkRows(t, 30, 60);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 30 - 14);
  EXPECT_LE(rows.back(), 30 + 14);
}

}  // namespace
