// The start-up sequence: the file type made known to the shell, the borderless frame prepared,
// the compression page shown, and the command line acted on.
#include "archiver/runs/SelfExtractor.h"
#include "archiver/text/ErrorText.h"
#include "archiver/text/Messages.h"
#include "archiver/shell/ParamStrs.h"
#include "archiver/shell/RegisterFileType.h"
#include "archiver/shell/ShellRegistry.h"
#include "archiver/shell/StartupArgs.h"
#include "archiver/window/MainWindow.h"
#include "win32/FullPath.h"
#include "win32/Paths.h"
#include "win32/Text.h"

namespace archiver {

namespace {

const char kFileExtension[] = ".kbp";
const char kFileTypeName[] = "KBPProgram";

// The registry's commands are code page 949 text. A program folder whose name has no exact form
// there is registered by its short name, which has one.
std::string ExecutablePath() {
  wchar_t path[win::kMaxPathLength + 1];
  if (!win::ModulePath(path, win::kMaxPathLength + 1)) return std::string();
  std::string bytes;
  if (win::ToCp949(path, &bytes)) return bytes;
  wchar_t shortPath[win::kMaxPathLength + 1];
  DWORD n = ::GetShortPathNameW(path, shortPath, win::kMaxPathLength + 1);
  if (n > 0 && n <= win::kMaxPathLength && win::ToCp949(std::wstring_view(shortPath, n), &bytes))
    return bytes;
  return win::Cp949OrMarked(path);
}

// A path from the command line, made full: relative and drive-relative ones are resolved
// against the current folders, '/' becomes '\\'.
std::wstring FullPathOf(const std::wstring& path) {
  std::wstring full = win::FullPath(path);
  return full.empty() ? path : full;
}

}  // namespace

void MainWindow::Startup() {
  Win32Registry registry;
  Startup(ParamStrs(), registry);
}

void MainWindow::Startup(const std::vector<std::wstring>& args, ShellRegistry& registry) {
  // A refused registration (a user who may write neither the machine's nor his own classes) is
  // reported, and the start goes on: the window and the command line do not depend on it.
  try {
    RegisterFileType(registry, kFileExtension, kFileTypeName, kProgramName,
                     ExecutablePath(), 0, false);
  } catch (...) {
    ShowErrorText(seam_, CurrentExceptionText());
  }
  // Any other error ends the start-up where it happened; the window opens all the same.
  try {
    frameHeight = ::GetSystemMetrics(SM_CYFRAME);
    frameWidth = ::GetSystemMetrics(SM_CXFRAME);
    // Without the border bit (the mask 0xFF7FFFFF) the frame is the main window's own to draw.
    LONG_PTR style = ::GetWindowLongPtrA(hwnd(), GWL_STYLE);
    ::SetWindowLongPtrA(hwnd(), GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_BORDER));
    ShowPage(0);
    RunStartupAction(args);
  } catch (...) {
    ShowErrorText(seam_, CurrentExceptionText());
  }
}

void MainWindow::RunStartupAction(const std::vector<std::wstring>& args) {
  const StartupAction action = ChooseStartupAction(args);
  switch (action.kind) {
    case StartupAction::Kind::None:
      return;
    case StartupAction::Kind::CompressPath:
      // The archive is named already, so the compression asks for no name.
      archiveName_ = FullPathOf(action.archiveName);
      OnFilesDropped(WideList{FullPathOf(action.path)});
      OnCompressClick();
      return;
    case StartupAction::Kind::AnalyseArchive:
      // The archive is named already, so the analysis asks for no file.
      ShowPage(1);
      archiveName_ = FullPathOf(action.archiveName);
      OnAnalyseClick();
      return;
    case StartupAction::Kind::MakeSelfExtractor:
      MakeSelfExtractorFromArchive(FullPathOf(action.archiveName));
      return;
  }
}

void MainWindow::MakeSelfExtractorFromArchive(const std::wstring& archivePath) {
  // The stub first: when it is missing the archive name stays unset.
  const std::wstring stubPath = seam_.ProgramFolder() + kStubName;
  win::File stub = OpenStubFile(stubPath);
  archiveName_ = archivePath;
  WriteSelfExtractor(stub, stubPath, archiveName_, nullptr);
  stub.Close();
  seam_.ShowMessage(kTextSelfExtractorDone);
  // The message loop ends at this request, before it has handled anything else.
  ::PostQuitMessage(0);
}

}  // namespace archiver
