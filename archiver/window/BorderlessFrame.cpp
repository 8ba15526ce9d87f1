// The borderless frame of the main window: the title strip that stands in for a caption bar (the
// gradient, the icon, the label and the three image buttons), the 1-pixel black frame, the hit
// test that lets the edges size the window, the minimum size and the title buttons' places;
// minimising through the application window that owns the main window, and maximising within the
// work area.
#include <windowsx.h>

#include <algorithm>

#include "archiver/text/Messages.h"
#include "archiver/window/FrameHitTest.h"
#include "archiver/window/res/resource.h"
#include "archiver/window/MainWindow.h"

namespace archiver {

namespace {

constexpr int kLabelFontHeight = 12;

constexpr int kStripHeight = 20;
constexpr int kMinOuterWidth = 300;
constexpr int kMinOuterHeight = 200;
// Title buttons: 15 x 15 at top 2, their left edges this far left of the outer width.
constexpr int kButtonSize = 15;
constexpr int kButtonTop = 2;
constexpr int kMinButtonFromRight = 53;
constexpr int kMaxButtonFromRight = 37;
constexpr int kCloseButtonFromRight = 21;

HBITMAP LoadBitmapResource(int id) {
  return static_cast<HBITMAP>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id),
                                           IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

void SetButtonStrip(controls::TitleButton& button, int id) {
  win::UniqueGdi<HBITMAP> strip(LoadBitmapResource(id));
  button.SetStrip(strip.get());  // the button keeps a copy
  button.SetFrameWidth(kButtonSize);
  button.SetFrameHeight(kButtonSize);
  button.SetToggle(false);
  button.SetDown(false);
}

SIZE OuterSize(HWND window) {
  RECT r;
  ::GetWindowRect(window, &r);
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

void MainWindow::CreateTitleStrip() {
  graphics_.Add(titleStrip);
  titleStrip.SetBitmap(LoadBitmapResource(IDB_STRIP));
  titleStrip.SetBounds(0, 0, 583, kStripHeight);
  titleStrip.OnMouseDown = [this](controls::MouseButton button) { OnTitleStripMouseDown(button); };

  graphics_.Add(titleLabel);
  titleLabel.SetFont(::CreateFontA(-kLabelFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                   HANGUL_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kTitleFontName));
  titleLabel.SetColor(RGB(0xFF, 0xFF, 0xFF));
  titleLabel.SetCaption(kProgramName);
  titleLabel.SetPosition(24, 4);

  const struct {
    controls::TitleButton& button;
    int strip;
    void (MainWindow::*click)();
  } buttons[] = {
      {minimizeButton, IDB_BTN_MIN, &MainWindow::OnMinimizeClick},
      {maximizeButton, IDB_BTN_MAX, &MainWindow::OnMaximizeClick},
      {closeButton, IDB_BTN_CLOSE, &MainWindow::OnCloseClick},
  };
  for (const auto& b : buttons) {
    graphics_.Add(b.button);
    SetButtonStrip(b.button, b.strip);
    b.button.SetBounds(0, kButtonTop, kButtonSize, kButtonSize);  // left: OnSizeChanged
    auto click = b.click;
    b.button.OnClick = [this, click] { (this->*click)(); };
  }

  graphics_.Add(titleIcon);
  titleIcon.SetIcon(static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr),
                                                    MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON, 16,
                                                    16, LR_DEFAULTCOLOR)));
  titleIcon.SetBounds(2, 1, 18, 18);
}

// The frame lies outside the client area: one black pixel on every side.
void MainWindow::PaintFrame() {
  win::WindowDC dc(hwnd(), win::WindowDC::Area::WholeWindow);
  if (!dc.get()) return;
  SIZE outer = OuterSize(hwnd());
  RECT r{0, 0, outer.cx, outer.cy};
  ::FrameRect(dc.get(), &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

LRESULT MainWindow::OnNcHitTest(UINT msg, WPARAM wp, LPARAM lp) {
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ::ScreenToClient(hwnd(), &p);
  SIZE outer = OuterSize(hwnd());
  HitCode code = FrameHitTest(p.x, p.y, outer.cx, outer.cy, frameWidth, frameHeight);
  if (code == kHitDefault) return DefaultProc(msg, wp, lp);
  return code;
}

void MainWindow::ShowAtStart(int show) {
  switch (show) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      // Started minimised: the main window is shown, then hidden with its minimised application
      // window, so that restoring the taskbar button brings it back.
      ::ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
      ::ShowWindow(application_.hwnd(), SW_SHOWMINNOACTIVE);
      break;
    default:
      ::ShowWindow(hwnd(), show);
  }
}

bool MainWindow::OnFrameMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* answer) {
  switch (msg) {
    case WM_SHOWWINDOW:
      // Shown by a call (not by its owner's restoring): the taskbar button shows too.
      if (wp && lp == 0) application_.ShowButton();
      return false;
    case WM_SYSCOMMAND:
      // Minimised from the system (its menu, a key) as by the minimise button.
      if ((wp & 0xFFF0) != SC_MINIMIZE) return false;
      OnMinimizeClick();
      *answer = 0;
      return true;
    case WM_GETMINMAXINFO:
      KeepMaximizedInWorkArea(reinterpret_cast<MINMAXINFO*>(lp));
      *answer = 0;
      return true;
  }
  return false;
}

// A window without a caption bar is maximised over the whole monitor unless it says otherwise:
// it keeps to the work area, so that the taskbar stays in view. The place is counted from the
// monitor's top-left corner; the system moves it to the monitor the window is maximised on.
void MainWindow::KeepMaximizedInWorkArea(MINMAXINFO* info) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!::GetMonitorInfoA(::MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& work = monitor.rcWork;
  info->ptMaxPosition.x = work.left - monitor.rcMonitor.left;
  info->ptMaxPosition.y = work.top - monitor.rcMonitor.top;
  info->ptMaxSize.x = work.right - work.left;
  info->ptMaxSize.y = work.bottom - work.top;
}

// Runs on every change of the main window's size. A size below the minimum has been applied
// already; it is replaced, keeping the top-left corner. A minimised window keeps its size.
void MainWindow::OnSizeChanged() {
  if (!hwnd() || ::IsIconic(hwnd())) return;
  SIZE outer = OuterSize(hwnd());
  if (outer.cx < kMinOuterWidth || outer.cy < kMinOuterHeight) {
    ::SetWindowPos(hwnd(), nullptr, 0, 0, std::max<int>(outer.cx, kMinOuterWidth),
                   std::max<int>(outer.cy, kMinOuterHeight),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    outer = OuterSize(hwnd());
  }
  const int W = outer.cx;
  minimizeButton.SetBounds(W - kMinButtonFromRight, kButtonTop, kButtonSize, kButtonSize);
  maximizeButton.SetBounds(W - kMaxButtonFromRight, kButtonTop, kButtonSize, kButtonSize);
  closeButton.SetBounds(W - kCloseButtonFromRight, kButtonTop, kButtonSize, kButtonSize);
}

// A left press on the strip moves the window, as a press on a caption bar would; a maximised
// window stays where it is. The move ends when the left button is released, so the other
// buttons start none: a move they started would follow the pointer until a key ended it.
void MainWindow::OnTitleStripMouseDown(controls::MouseButton button) {
  if (button != controls::MouseButton::Left || ::IsZoomed(hwnd())) return;
  ::ReleaseCapture();
  ::SendMessageA(hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

// The application window is minimised, and the main window it owns goes with it.
void MainWindow::OnMinimizeClick() { application_.Minimize(); }

void MainWindow::OnMaximizeClick() {
  ::ShowWindow(hwnd(), ::IsZoomed(hwnd()) ? SW_RESTORE : SW_SHOWMAXIMIZED);
}

// Closing the main window ends the archiver; a running worker is stopped by the teardown.
void MainWindow::OnCloseClick() { seam_.CloseWindow(hwnd()); }

}  // namespace archiver
