#include "archiver/window/ApplicationWindow.h"

#include <string>
#include <vector>

#include "archiver/text/ErrorText.h"
#include "archiver/window/res/resource.h"

namespace archiver {

namespace {

// Style: a caption and a system menu give the taskbar button its menu (restore, minimise,
// close); with no size, nothing of the window is seen.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;

// Private message of the application window, numbered from WM_USER.
constexpr UINT kMsgActivateMainWindow = (WM_USER + 1);  // posted to itself when it takes the focus

// The executable's file name without its extension, as the system gives its path (in UTF-16,
// so that any name comes through unchanged); empty when the path cannot be had.
std::wstring ExecutableTitle() {
  std::vector<wchar_t> path(MAX_PATH + 1);
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return std::wstring();
    path.resize(path.size() * 2);  // cut short: the path is longer than the buffer
  }
  std::wstring name(path.begin(), path.end());
  size_t folder = name.find_last_of(L"\\/");
  if (folder != std::wstring::npos) name.erase(0, folder + 1);
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}

HICON LoadMainIcon(int size) {
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAIN),
                                         IMAGE_ICON, size, size, LR_DEFAULTCOLOR | LR_SHARED));
}

}  // namespace

ApplicationWindow::ApplicationWindow() {
  ClassInfo cls{"kbpArchiverApp"};
  cls.style = 0;
  cls.icon = LoadMainIcon(32);
  cls.smallIcon = LoadMainIcon(16);
  // In the middle of the screen, where a window centred on it appears.
  CreateOwnUnicode(cls, ExecutableTitle().c_str(), kStyle, 0,
                   {::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0},
                   nullptr);
  if (!hwnd()) {
    throw AppError("Cannot create the application window. " + SysErrorMessage(::GetLastError()));
  }
}

void ApplicationWindow::ShowButton() {
  if (!::IsWindowVisible(hwnd())) ::ShowWindow(hwnd(), SW_SHOWNA);
}

void ApplicationWindow::Minimize() { ::ShowWindow(hwnd(), SW_SHOWMINIMIZED); }

LRESULT ApplicationWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      // The taskbar button's "close": the main window closes, which ends the program.
      if (mainWindow_ && ::IsWindow(mainWindow_)) ::PostMessageW(mainWindow_, WM_CLOSE, 0, 0);
      return 0;
    case WM_SIZE:
      OnSize(wp);
      break;
    case WM_SETFOCUS:
      // There is nothing to type into here: the main window is activated instead, once the
      // activation of this window is over.
      ::PostMessageW(hwnd(), kMsgActivateMainWindow, 0, 0);
      return 0;
    case kMsgActivateMainWindow:
      ActivateMainWindow();
      return 0;
  }
  return DefaultProc(msg, wp, lp);
}

void ApplicationWindow::OnSize(WPARAM kind) {
  // The windows it owns go and come back with it. Windows does so itself, Wine does not; the
  // calls are the same as the system's own, so nothing happens twice.
  if (kind == SIZE_MINIMIZED) {
    ::ShowOwnedPopups(hwnd(), FALSE);
  } else if (kind == SIZE_RESTORED) {
    ::ShowOwnedPopups(hwnd(), TRUE);
    // Restored while active, it takes no focus: the main window is activated all the same.
    ::PostMessageW(hwnd(), kMsgActivateMainWindow, 0, 0);
  }
}

void ApplicationWindow::ActivateMainWindow() {
  if (::GetActiveWindow() != hwnd() || ::IsIconic(hwnd())) return;
  if (!mainWindow_ || !::IsWindow(mainWindow_) || !::IsWindowVisible(mainWindow_)) return;
  // While the main window shows a box, the box.
  HWND target = ::GetLastActivePopup(mainWindow_);
  if (!::IsWindowEnabled(target)) return;
  ::SetActiveWindow(target);
}

}  // namespace archiver
