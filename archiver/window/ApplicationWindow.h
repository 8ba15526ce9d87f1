// The application window: the program's taskbar button. It owns the main window, which so has no
// taskbar button of its own. It is shown but has no size, so nothing of it is seen; its text,
// which the taskbar shows, is the executable's name without the extension. Minimising it hides
// the main window with it; restoring it (its taskbar button) brings the main window back.
#pragma once

#include <windows.h>

#include "win32/Window.h"

namespace archiver {

class ApplicationWindow : public win::Window {
 public:
  // Creates the window, not yet shown. Throws AppError when it cannot be created.
  ApplicationWindow();

  // The main window it owns: the main window (or the box it shows) takes the activation this
  // window gets, and closing this window closes the main window.
  void SetMainWindow(HWND window) { mainWindow_ = window; }
  // Shows the window, and so its taskbar button, where it is not shown yet.
  void ShowButton();
  // Minimises the window: the main window goes with it, and comes back when it is restored.
  void Minimize();

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void OnSize(WPARAM kind);
  void ActivateMainWindow();

  HWND mainWindow_ = nullptr;
};

}  // namespace archiver
