// What the control tests share: a borderless window of our own at the screen's top-left that
// hosts graphic controls, a message pump, pixels read back from a window and real pointer
// input through the system's input queue.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <functional>

#include "controls/GraphicControl.h"
#include "win32/Window.h"

namespace testing_support {

class HostWindow : public win::Window {
 public:
  // `activates`: a click makes the window the foreground window, as it does any ordinary
  // window. Off by default: Wine takes seconds to close an active window when no window
  // manager runs.
  explicit HostWindow(int width, int height, bool activates = false) : activates_(activates) {
    ClassInfo cls{"kbpControlsTestHost"};
    cls.background = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    CreateOwn(cls, "controls test", WS_POPUP | WS_CLIPCHILDREN, 0, {0, 0, width, height}, nullptr);
    host.SetWindow(hwnd());
    ::ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd());
  }
  controls::GraphicHost host;

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    LRESULT result = 0;
    if (host.HandleMessage(msg, wp, lp, &result)) return result;
    if (msg == WM_MOUSEACTIVATE && !activates_) return MA_NOACTIVATE;
    return win::Window::OnMessage(msg, wp, lp);
  }

 private:
  bool activates_;
};

// Handles every message waiting now.
inline void Pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

// Pumps until `done` holds or `ms` have passed; true when it holds.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
  DWORD start = ::GetTickCount();
  for (;;) {
    Pump();
    if (done()) return true;
    if (::GetTickCount() - start > ms) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

inline void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

// Paints what is pending in every window of the thread.
inline void Settle(HWND top) {
  Pump();
  ::RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
}

inline COLORREF PixelAt(HWND window, int x, int y) {
  HDC dc = ::GetDC(window);
  COLORREF c = ::GetPixel(dc, x, y);
  ::ReleaseDC(window, dc);
  return c;
}

// With KBP_SHOW_MS set, keeps the windows up that long (to take a screenshot of the display).
inline void HoldForScreenshot() {
  if (const char* ms = std::getenv("KBP_SHOW_MS")) PumpFor(static_cast<DWORD>(std::atoi(ms)));
}

// Real pointer input: the pointer moves to a point of `window`'s client area.
inline void PointerTo(HWND window, int x, int y) {
  POINT p{x, y};
  ::ClientToScreen(window, &p);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = (p.x * 65536 + ::GetSystemMetrics(SM_CXSCREEN) / 2) / ::GetSystemMetrics(SM_CXSCREEN);
  in.mi.dy = (p.y * 65536 + ::GetSystemMetrics(SM_CYSCREEN) / 2) / ::GetSystemMetrics(SM_CYSCREEN);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  ::SendInput(1, &in, sizeof in);
  PumpUntil([&] {
    POINT now;
    ::GetCursorPos(&now);
    return now.x == p.x && now.y == p.y;
  }, 1000);
  Pump();
}

// A button press or release (MOUSEEVENTF_LEFTDOWN and so on) where the pointer stands.
inline void PointerButton(DWORD flag) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flag;
  ::SendInput(1, &in, sizeof in);
  PumpFor(30);
}

// A 32-bit top-down DIB section filled by `color(x, y)`.
inline HBITMAP MakeBitmap(int width, int height, const std::function<COLORREF(int, int)>& color) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* px = static_cast<DWORD*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      COLORREF c = color(x, y);
      px[y * width + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  return bitmap;
}

}  // namespace testing_support
