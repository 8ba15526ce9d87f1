/*
 * Puts messages, errors and file dialogs on the desktop, and gives the win layer a way to report
 * errors there too. InstallErrorHandler keeps the seam in a global that ReportToSeam reads. Both
 * routes pass through ShowErrorText, which hands the text to the seam's ShowError.
 */
#include "UserSeam.h"

#include <commdlg.h>
#include <shellapi.h>

#include "ErrorText.h"
#include "win32/Paths.h"
#include "win32/Window.h"

namespace archiver {

namespace {

UserSeam* g_errorSeam = nullptr;

void ReportToSeam(const char* message) {
  if (g_errorSeam) ShowErrorText(*g_errorSeam, message);
}

// Label and pattern each end in a null; the literal's own terminator adds the second null that
// closes the list.
const char kFilter[] = "*.kbp\0*.kbp\0";
const char kDefaultExtension[] = ".kbp";

bool AskFileName(HWND owner, bool save, std::string* path) {
  // The dialog reads this buffer as its initial name, so it must start as an empty string.
  char name[MAX_PATH + 1] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrDefExt = kDefaultExtension;
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  BOOL ok = save ? ::GetSaveFileNameA(&ofn) : ::GetOpenFileNameA(&ofn);
  // Cancelling and a failed dialog look the same here, and *path keeps its old value.
  if (!ok) return false;
  *path = name;
  return true;
}

}  // namespace

std::string ApplicationTitle() {
  char path[MAX_PATH + 1];
  if (!win::ModulePath(path)) return std::string();
  std::string name = path + win::FolderPartLength(path);
  // Only the last dot counts: "a.b.exe" becomes "a.b".
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

void DesktopSeam::ShowMessage(const std::string& text) {
  ::MessageBoxA(owner_, text.c_str(), ApplicationTitle().c_str(), MB_OK);
}

void DesktopSeam::ShowError(const std::string& text) {
  ::MessageBoxA(owner_, text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONSTOP);
}

bool DesktopSeam::AskSaveName(std::string* path) { return AskFileName(owner_, true, path); }
bool DesktopSeam::AskOpenName(std::string* path) { return AskFileName(owner_, false, path); }

void DesktopSeam::StartExplorer(const std::string& parameters, const std::string& folder) {
  ::ShellExecuteA(nullptr, "open", "explorer.exe", parameters.c_str(),
                  folder.empty() ? nullptr : folder.c_str(), SW_SHOW);
}

void DesktopSeam::CloseWindow(HWND window) {
  // Posted, so that the window goes after the running handler (often a worker's report, with
  // the worker waiting for it) has returned.
  if (window) ::PostMessageA(window, WM_CLOSE, 0, 0);
}

std::string DesktopSeam::ProgramFolder() {
  char path[MAX_PATH + 1];
  if (!win::ModulePath(path)) return std::string();
  return std::string(path, win::FolderPartLength(path));
}

// The pointer is not owned: the seam must outlive its installation, which a null ends.
void InstallErrorHandler(UserSeam* seam) {
  g_errorSeam = seam;
  win::SetExceptionReporter(seam ? &ReportToSeam : nullptr);
}

void ShowErrorText(UserSeam& seam, const std::string& text) { seam.ShowError(WithFullStop(text)); }

}  // namespace archiver
