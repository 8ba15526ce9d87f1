/*
 * Puts the main window's requests to the user and the shell through Win32 calls. Boxes and file
 * dialogs are modal to the window last given to SetOwner, and both dialogs share one helper. Box
 * captions and the program folder are cut from the running module's path on each call. Window
 * exceptions reach the same error box through a global seam pointer.
 */
#include "archiver/window/UserSeam.h"

#include <commdlg.h>
#include <shellapi.h>

#include "archiver/text/ErrorText.h"
#include "win32/FullPath.h"
#include "win32/Paths.h"
#include "win32/Text.h"
#include "win32/Window.h"

namespace archiver {

namespace {

// Not owned: the installed seam must outlive its use here, or be replaced by null first.
UserSeam* g_errorSeam = nullptr;

void ReportToSeam(const char* message) {
  if (g_errorSeam) ShowErrorText(*g_errorSeam, message);
}

// Description and pattern each end in a null; the literal's own terminator adds the second null
// that ends the list.
const wchar_t kFilter[] = L"*.kbp\0*.kbp\0";
const wchar_t kDefaultExtension[] = L"kbp";

std::wstring ModuleFilePath() {
  wchar_t path[win::kMaxPathLength + 1];
  return win::ModulePath(path, win::kMaxPathLength + 1) ? std::wstring(path) : std::wstring();
}

bool AskFileName(HWND owner, bool save, std::wstring* path) {
  // Must start empty, because the dialog reads this buffer as the initial file name.
  wchar_t name[win::kMaxPathLength + 1] = L"";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  // Counted in characters, not bytes.
  ofn.nMaxFile = static_cast<DWORD>(sizeof name / sizeof name[0]);
  ofn.lpstrDefExt = kDefaultExtension;
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  BOOL ok = save ? ::GetSaveFileNameW(&ofn) : ::GetOpenFileNameW(&ofn);
  // Cancelling and a dialog failure both end here, with *path untouched.
  if (!ok) return false;
  // The dialog gives a full path; made full all the same, as every path from outside is.
  *path = win::FullPath(name);
  return !path->empty();
}

}  // namespace

std::string ApplicationTitle() {
  std::wstring path = ModuleFilePath();
  std::wstring name = path.substr(win::FolderPartLength(path.c_str()));
  // Only the last dot counts: "a.b.exe" gives "a.b".
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return win::Cp949OrMarked(name);
}

void DesktopSeam::ShowMessage(const std::string& text) {
  ::MessageBoxA(owner_, text.c_str(), ApplicationTitle().c_str(), MB_OK);
}

void DesktopSeam::ShowError(const std::string& text) {
  ::MessageBoxA(owner_, text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONSTOP);
}

bool DesktopSeam::AskSaveName(std::wstring* path) { return AskFileName(owner_, true, path); }
bool DesktopSeam::AskOpenName(std::wstring* path) { return AskFileName(owner_, false, path); }

void DesktopSeam::StartExplorer(const std::wstring& parameters, const std::wstring& folder) {
  ::ShellExecuteW(nullptr, L"open", L"explorer.exe", parameters.c_str(),
                  folder.empty() ? nullptr : folder.c_str(), SW_SHOW);
}

void DesktopSeam::CloseWindow(HWND window) {
  // Posted, so that the window goes after the running handler (often a worker's report, with
  // the worker waiting for it) has returned.
  if (window) ::PostMessageA(window, WM_CLOSE, 0, 0);
}

std::wstring DesktopSeam::ProgramFolder() {
  std::wstring path = ModuleFilePath();
  return path.substr(0, win::FolderPartLength(path.c_str()));
}

void InstallErrorHandler(UserSeam* seam) {
  g_errorSeam = seam;
  win::SetExceptionReporter(seam ? &ReportToSeam : nullptr);
}

void ShowErrorText(UserSeam& seam, const std::string& text) { seam.ShowError(WithFullStop(text)); }

}  // namespace archiver
