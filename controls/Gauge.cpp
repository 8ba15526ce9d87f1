#include "Gauge.h"

#include <cstdio>

#include "controls/Color.h"
#include "win32/Handle.h"

namespace controls {

void Gauge::SetMaxValue(int value) {
  if (value < kMinValue) value = kMinValue;
  if (value == maxValue_) return;
  maxValue_ = value;
  if (value_ > value) value_ = value;
  Repaint();
}

void Gauge::SetProgress(int value) {
  int before = PercentDone();
  if (value < kMinValue) {
    value = kMinValue;
  } else if (value > maxValue_) {
    value = maxValue_;
  }
  if (value == value_) return;
  value_ = value;
  if (PercentDone() != before) Refresh();
}

void Gauge::Refresh() {
  // Changes that follow a paint within a fiftieth of a second (small rows set 100 and then 0
  // within microseconds) are left to the window's next paint: the eye could not follow them,
  // and each paint costs more than a small row's work.
  if (painted_ && ::GetTickCount() - lastPaint_ < kMinPaintInterval) {
    if (!paintPending_) {
      Invalidate();
      paintPending_ = true;
    }
    return;
  }
  Repaint();
}

int Gauge::PercentDone() const {
  long long range = static_cast<long long>(maxValue_) - kMinValue;
  if (range == 0) return 0;
  return static_cast<int>((static_cast<long long>(value_) - kMinValue) * 100 / range);
}

void Gauge::SetFont(HFONT font) {
  font_ = font;
  Invalidate();
}

void Gauge::Paint(HDC dc) {
  painted_ = true;
  paintPending_ = false;
  lastPaint_ = ::GetTickCount();
  RECT r{0, 0, Width(), Height()};
  win::UniqueGdi<HBRUSH> white(::CreateSolidBrush(ColorToRGB(clWhite)));
  win::UniqueGdi<HBRUSH> frame(::CreateSolidBrush(::GetSysColor(COLOR_WINDOWFRAME)));
  ::FillRect(dc, &r, white.get());
  ::FrameRect(dc, &r, frame.get());
  ::InflateRect(&r, -1, -1);
  if (r.right <= r.left || r.bottom <= r.top) return;

  // The text in black on white, then the bar's part inverted: the bar turns black and the
  // text over it white.
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", PercentDone());
  HFONT font = font_ ? font_ : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  win::SelectObjectScope useFont(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ColorToRGB(clBlack));
  ::DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

  int barWidth = static_cast<int>(static_cast<long long>(PercentDone()) * (r.right - r.left) / 100);
  if (barWidth > 0) ::PatBlt(dc, r.left, r.top, barWidth, r.bottom - r.top, DSTINVERT);
}

}  // namespace controls
