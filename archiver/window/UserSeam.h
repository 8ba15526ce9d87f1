// The one seam between the main window and the desktop: every message box, the file dialogs,
// starting Explorer, closing the window and the folder the stub is taken from. The program uses
// DesktopSeam; the tests put in one that records what the user would have been shown.
#pragma once

#include <windows.h>

#include <string>

namespace archiver {

class UserSeam {
 public:
  virtual ~UserSeam() = default;

  // The window that owns the boxes and dialogs (disabled while they are shown).
  virtual void SetOwner(HWND owner) = 0;
  // A modal box with an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // The error box; the text arrives in its final form (see WithFullStop).
  virtual void ShowError(const std::string& text) = 0;
  // The save and open dialogs (filter "*.kbp|*.kbp", default extension ".kbp"). False when the
  // user cancels; else *path is the chosen file.
  virtual bool AskSaveName(std::wstring* path) = 0;
  virtual bool AskOpenName(std::wstring* path) = 0;
  // Starts "explorer.exe" with the parameters; an empty folder means no working folder.
  virtual void StartExplorer(const std::wstring& parameters, const std::wstring& folder) = 0;
  // Closes the main window's window; the window goes once the current handler has returned.
  virtual void CloseWindow(HWND window) = 0;
  // The archiver's own folder, with its trailing backslash: "start.dat" is read from there.
  virtual std::wstring ProgramFolder() = 0;
};

// The real desktop: MessageBoxA (the texts are code page 949) captioned with the executable's
// name without its extension, the wide common file dialogs, ShellExecuteW and a posted
// WM_CLOSE.
class DesktopSeam : public UserSeam {
 public:
  void SetOwner(HWND owner) override { owner_ = owner; }
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool AskSaveName(std::wstring* path) override;
  bool AskOpenName(std::wstring* path) override;
  void StartExplorer(const std::wstring& parameters, const std::wstring& folder) override;
  void CloseWindow(HWND window) override;
  std::wstring ProgramFolder() override;

 private:
  HWND owner_ = nullptr;
};

// The caption of every box: the executable's file name without its extension.
std::string ApplicationTitle();

// The application's error handler: an exception that leaves an event handler of a window (see
// win::SetExceptionReporter) is shown in the seam's error box.
void InstallErrorHandler(UserSeam* seam);
// Shows a text in the error box, with a full stop appended when it does not end in one.
void ShowErrorText(UserSeam& seam, const std::string& text);

}  // namespace archiver
