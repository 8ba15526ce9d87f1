// The archiver's entry: common controls, the main window and its start-up, the message loop.
#include <windows.h>
#include <commctrl.h>

#include "archiver/text/ErrorText.h"
#include "archiver/window/UserSeam.h"
#include "archiver/window/MainWindow.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&icc);

  archiver::DesktopSeam seam;
  archiver::InstallErrorHandler(&seam);
  try {
    archiver::MainWindow form(seam, true);
    // Before the window is first shown; it reports its own errors and always returns.
    form.Startup();
    form.ShowAtStart(show);
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  } catch (...) {
    archiver::ShowErrorText(seam, archiver::CurrentExceptionText());
    return 1;
  }
  return 0;
}
