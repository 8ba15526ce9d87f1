// The real desktop side: the boxes the user sees (read back from the screen and answered like a
// user does) and the archiver program starting and closing.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "archiver/text/ErrorText.h"
#include "archiver/window/UserSeam.h"
#include "win32/Window.h"

namespace {

std::string ProgramPath;  // the archiver, from the command line

struct SeenBox {
  std::string caption;
  std::string text;
  bool hasStopIcon = false;
};

// Waits for a message box (#32770) of this process, reads it and presses its OK button.
class BoxAnswerer {
 public:
  BoxAnswerer() : thread_([this] { Run(); }) {}
  ~BoxAnswerer() {
    stop_ = true;
    thread_.join();
  }
  SeenBox Wait() {
    for (int i = 0; i < 500 && !seen_; ++i) Sleep(20);
    return box_;
  }

 private:
  static BOOL CALLBACK Child(HWND child, LPARAM param) {
    auto* box = reinterpret_cast<SeenBox*>(param);
    char cls[64] = "", text[1024] = "";
    GetClassNameA(child, cls, sizeof cls);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    if (lstrcmpiA(cls, "Static") == 0) {
      if ((style & SS_TYPEMASK) == SS_ICON) {
        // Wine keeps a hidden icon control in boxes without an icon.
        box->hasStopIcon = IsWindowVisible(child) && SendMessageA(child, STM_GETICON, 0, 0) != 0;
      } else if (GetWindowTextA(child, text, sizeof text) > 0) {
        box->text = text;
      }
    }
    return TRUE;
  }
  void Run() {
    while (!stop_ && !seen_) {
      HWND found = nullptr;
      for (HWND w = FindWindowExA(nullptr, nullptr, "#32770", nullptr); w;
           w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId() && IsWindowVisible(w)) found = w;
      }
      if (found) {
        char caption[256] = "";
        GetWindowTextA(found, caption, sizeof caption);
        box_.caption = caption;
        EnumChildWindows(found, &Child, reinterpret_cast<LPARAM>(&box_));
        seen_ = true;
        PostMessageA(found, WM_COMMAND, IDOK, 0);
        return;
      }
      Sleep(20);
    }
  }
  std::atomic<bool> stop_{false};
  std::atomic<bool> seen_{false};
  SeenBox box_;
  std::thread thread_;
};

TEST(DesktopSeam, BoxesAreCaptionedWithTheProgramName) {
  archiver::DesktopSeam seam;
  EXPECT_EQ(archiver::ApplicationTitle(), "desktop_tests");
  {
    BoxAnswerer answer;
    seam.ShowMessage("\xbe\xd0\xc3\xe0\xbf\xcf\xb7\xe1");  // 압축완료
    SeenBox box = answer.Wait();
    EXPECT_EQ(box.caption, "desktop_tests");
    EXPECT_EQ(box.text, "\xbe\xd0\xc3\xe0\xbf\xcf\xb7\xe1");
    EXPECT_FALSE(box.hasStopIcon);
  }
  {
    BoxAnswerer answer;
    seam.ShowError("It failed.");
    SeenBox box = answer.Wait();
    EXPECT_EQ(box.caption, "desktop_tests");
    EXPECT_EQ(box.text, "It failed.");
    EXPECT_TRUE(box.hasStopIcon);
  }
}

// An exception that leaves an event handler reaches the error box, with a full stop appended
// only when its text has none.
TEST(DesktopSeam, ApplicationErrorHandlerAppendsAFullStop) {
  archiver::DesktopSeam seam;
  archiver::InstallErrorHandler(&seam);
  for (const std::string& text : {std::string("Cannot open file \"x\". Not found"),
                                  std::string("Ends with one.")}) {
    BoxAnswerer answer;
    try {
      throw archiver::AppError(text);
    } catch (...) {
      win::ReportCurrentException();
    }
    EXPECT_EQ(answer.Wait().text, text.back() == '.' ? text : text + ".");
  }
  archiver::InstallErrorHandler(nullptr);
}

TEST(ArchiverProgram, OpensItsWindowAndEndsWhenItCloses) {
  ASSERT_FALSE(ProgramPath.empty());
  std::string cmd = "\"" + ProgramPath + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                             &pi));
  // The main window, found by its class and its process.
  HWND form = nullptr;
  for (int i = 0; i < 500 && !form; ++i) {
    for (HWND w = FindWindowExA(nullptr, nullptr, "kbpArchiverForm", nullptr); w;
         w = FindWindowExA(nullptr, w, "kbpArchiverForm", nullptr)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid == pi.dwProcessId && IsWindowVisible(w)) form = w;
    }
    if (!form) Sleep(20);
  }
  ASSERT_TRUE(form);
  char title[64] = "";
  GetWindowTextA(form, title, sizeof title);
  EXPECT_STREQ(title, "\xc0\xda\xb5\xbf\xbc\xb3\xc4\xa1\x20\xc7\xc1\xb7\xce\xb1\xd7\xb7\xa5");
  PostMessageA(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) ProgramPath = argv[1];
  return RUN_ALL_TESTS();
}
