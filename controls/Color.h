// Colours as the controls store them: $00BBGGRR for an RGB colour, $FF0000nn for system colour
// number nn (the main window sets them in this form).
#pragma once

#include <windows.h>

#include <cstdint>

namespace controls {

using TColor = std::uint32_t;

constexpr TColor clBtnFace = 0xFF00000F;  // system colour 15, COLOR_BTNFACE
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clBlack = 0x00000000;

// The COLORREF to draw with: a system colour is looked up now.
inline COLORREF ColorToRGB(TColor c) {
  if ((c & 0xFF000000u) == 0xFF000000u) return ::GetSysColor(static_cast<int>(c & 0xFFu));
  return static_cast<COLORREF>(c & 0x00FFFFFFu);
}

}  // namespace controls
