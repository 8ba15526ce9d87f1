// The progress gauge at the bottom of the main window: a windowless horizontal bar from 0 to
// MaxValue, black on white inside a one-pixel frame, with the whole percentage done centred
// on it ("%d%%"); the text shows white where the bar lies under it.
//
// Threads: the gauge belongs to its parent window's thread and may be set only there. The
// workers never touch it; they post their progress to the window, whose thread writes it.
#pragma once

#include <windows.h>

#include "controls/GraphicControl.h"

namespace controls {

class Gauge : public GraphicControl {
 public:
  int MaxValue() const { return maxValue_; }
  // Never below the minimum 0; a progress above the new maximum is lowered to it.
  void SetMaxValue(int value);

  int Progress() const { return value_; }
  // Clamps the value into 0..MaxValue; nothing happens when it is unchanged, and the bar is
  // repainted only when the whole percentage changes: at once, or, within a fiftieth of a
  // second of its last paint, with the window's next paint.
  void SetProgress(int value);

  // The whole percentage done, truncated.
  int PercentDone() const;

  // The text font (not owned); none uses the default GUI font.
  void SetFont(HFONT font);

 protected:
  void Paint(HDC dc) override;

 private:
  static constexpr int kMinValue = 0;
  static constexpr DWORD kMinPaintInterval = 20;  // milliseconds
  void Refresh();
  bool painted_ = false;
  bool paintPending_ = false;  // invalidated, not yet painted
  DWORD lastPaint_ = 0;
  int maxValue_ = 100;
  int value_ = 0;
  HFONT font_ = nullptr;
};

}  // namespace controls
