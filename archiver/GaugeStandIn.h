// TEMPORARY: a plain progress bar standing in for the gauge control (TGauge) until that control
// lands in controls/. It has the same small interface, so the form swaps it with one line.
#pragma once

#include <windows.h>

#include "win32/Window.h"

namespace archiver {

class GaugeStandIn : public win::Window {
 public:
  void Create(HWND parent, int x, int y, int width, int height);

  int MaxValue() const { return max_; }
  void SetMaxValue(int value);
  int Progress() const { return progress_; }
  // Keeps the value within 0 to the maximum; does nothing when it is unchanged.
  void SetProgress(int value);

 private:
  int max_ = 100;
  int progress_ = 0;
};

}  // namespace archiver
