/*
 * Wraps the common progress bar and keeps its own maximum and position, which can be set before
 * the window exists.
 */
#include "GaugeStandIn.h"

#include <commctrl.h>

namespace archiver {

void GaugeStandIn::Create(HWND parent, int x, int y, int width, int height) {
  CreateControl(PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, {x, y, width, height}, parent);
  ::SendMessageA(hwnd(), PBM_SETRANGE32, 0, max_);
}

void GaugeStandIn::SetMaxValue(int value) {
  max_ = value;
  if (hwnd()) ::SendMessageA(hwnd(), PBM_SETRANGE32, 0, max_);
  // Clamps the position again: at 80, a new maximum of 50 brings it to 50.
  SetProgress(progress_);
}

void GaugeStandIn::SetProgress(int value) {
  if (value < 0) value = 0;
  if (value > max_) value = max_;
  if (value == progress_) return;
  progress_ = value;
  if (hwnd()) ::SendMessageA(hwnd(), PBM_SETPOS, progress_, 0);
}

}  // namespace archiver
