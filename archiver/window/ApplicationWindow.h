// The application window: the program's taskbar button. It owns the main window, which so has no
// taskbar button of its own. It is shown but has no size, so nothing of it is seen; its text,
// which the taskbar shows, is the executable's name without the extension. Minimising it hides
// the main window with it; restoring it (its taskbar button) brings the main window back.
#pragma once

#include <windows.h>

namespace archiver {

class ApplicationWindow {
 public:
  // Creates the window, not yet shown. Throws AppError when it cannot be created.
  ApplicationWindow();
  ~ApplicationWindow();
  ApplicationWindow(const ApplicationWindow&) = delete;
  ApplicationWindow& operator=(const ApplicationWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  // The main window it owns: the main window (or the box it shows) takes the activation this
  // window gets, and closing this window closes the main window.
  void SetMainWindow(HWND form) { form_ = form; }
  // Shows the window, and so its taskbar button, where it is not shown yet.
  void ShowButton();
  // Minimises the window: the main window goes with it, and comes back when it is restored.
  void Minimize();

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  void OnSize(WPARAM kind);
  void ActivateForm();

  HWND hwnd_ = nullptr;
  HWND form_ = nullptr;
};

}  // namespace archiver
