/*
 * Starts a program, then watches it from the calling thread until it ends, reading and answering
 * its boxes. The public Run functions differ in character width and in what may end the child
 * early, yet each goes through StartChild and then DriveChild. StartChild fills in the process
 * handles; DriveChild takes them over and closes them. One ChildResult passes through both steps,
 * and after a failed start it comes back without DriveChild having run.
 */
#include "ChildProcess.h"

#include <algorithm>

namespace kbptest {

namespace {

constexpr DWORD kPollMs = 20;

std::string ClassOf(HWND w) {
  char name[64] = {};
  ::GetClassNameA(w, name, sizeof name);
  return name;
}

// WM_GETTEXT, because GetWindowText does not read the controls of another process.
std::string TextOf(HWND w) {
  char text[4096] = {};
  DWORD_PTR copied = 0;
  // A stuck child must not block the driver: after two seconds, or sooner if the window counts as
  // hung, the text is taken as empty and the box is still answered.
  if (!::SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 2000, &copied))
    return {};
  // The count is whatever the other process's window procedure returned, so it is held to the
  // buffer: at most 4095 characters.
  return std::string(text, std::min<size_t>(copied, sizeof text - 1));
}

struct WindowSearch {
  DWORD pid;
  std::vector<HWND> boxes;
  std::vector<HWND> others;  // visible top-level windows that are not boxes
};

// Returning TRUE keeps EnumWindows going, so one pass sorts all the child's visible windows. A
// dialog that is not visible yet is left for a later poll.
BOOL CALLBACK CollectWindow(HWND w, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(w, &pid);
  if (pid != search->pid || !::IsWindowVisible(w)) return TRUE;
  (ClassOf(w) == "#32770" ? search->boxes : search->others).push_back(w);
  return TRUE;
}

BOOL CALLBACK CollectStatic(HWND w, LPARAM param) {
  auto* box = reinterpret_cast<BoxSeen*>(param);
  if (_stricmp(ClassOf(w).c_str(), "Static") == 0) {
    std::string t = TextOf(w);
    // Controls without text add no blank line: "A", "" and "B" give "A\nB".
    if (!t.empty()) box->text += (box->text.empty() ? "" : "\n") + t;
  }
  return TRUE;
}

}  // namespace

void SkipWindowManagerWaits(const char* exeName) {
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  // Wine's ntdll exports this function and Windows' own does not, so on Windows the registry stays
  // untouched.
  if (!ntdll || !::GetProcAddress(ntdll, "wine_get_version")) return;
  std::string key = std::string("Software\\Wine\\AppDefaults\\") + exeName + "\\X11 Driver";
  HKEY h;
  // Opens the key if it exists and creates it otherwise, so repeated calls do no harm. The value's
  // size of 2 counts the "N" and its terminating zero.
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
    return;
  ::RegSetValueExA(h, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  ::RegCloseKey(h);
}

std::string Quoted(const std::string& word) { return "\"" + word + "\""; }

namespace {

// Starts the child: under Wine a process start now and then fails on a loaded machine, so it is
// tried again before the start is called failed.
template <typename Char, typename StartupInfo, typename Create>
bool StartChild(const std::basic_string<Char>& commandLine, const std::basic_string<Char>& workDir,
                Create create, PROCESS_INFORMATION* pi, ChildResult* result) {
  StartupInfo si = {};
  si.cb = sizeof si;
  // CreateProcessW may write into its command line, so it gets a writable, zero-terminated copy.
  std::vector<Char> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  // Three attempts with 250 ms between them: a program that cannot start costs an extra half
  // second.
  for (int attempt = 0; attempt < 3 && !result->started; ++attempt) {
    if (attempt > 0) ::Sleep(250);
    result->started = create(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             workDir.empty() ? nullptr : workDir.c_str(), &si, pi);
    // Read at once, before another call can change it. After a late success the previous attempt's
    // code is still here, so check started first.
    if (!result->started) result->startError = ::GetLastError();
  }
  return result->started;
}

ChildResult DriveChild(PROCESS_INFORMATION pi, ChildResult result, DWORD timeoutMs,
                       int closeAfterBoxes, const std::function<bool()>& killWhen = nullptr);

}  // namespace

ChildResult RunChild(const std::string& commandLine, const std::string& workDir,
                     DWORD timeoutMs, int closeAfterBoxes) {
  ChildResult result;
  PROCESS_INFORMATION pi = {};
  if (!StartChild<char, STARTUPINFOA>(commandLine, workDir, ::CreateProcessA, &pi, &result))
    return result;
  return DriveChild(pi, result, timeoutMs, closeAfterBoxes);
}

ChildResult RunChild(const std::wstring& commandLine, const std::wstring& workDir,
                     DWORD timeoutMs, int closeAfterBoxes) {
  ChildResult result;
  PROCESS_INFORMATION pi = {};
  if (!StartChild<wchar_t, STARTUPINFOW>(commandLine, workDir, ::CreateProcessW, &pi, &result))
    return result;
  return DriveChild(pi, result, timeoutMs, closeAfterBoxes);
}

ChildResult RunChildKilledWhen(const std::wstring& commandLine, const std::wstring& workDir,
                               const std::function<bool()>& killWhen, DWORD timeoutMs) {
  ChildResult result;
  PROCESS_INFORMATION pi = {};
  if (!StartChild<wchar_t, STARTUPINFOW>(commandLine, workDir, ::CreateProcessW, &pi, &result))
    return result;
  return DriveChild(pi, result, timeoutMs, -1, killWhen);
}

namespace {

// Each round checks for the exit first, then killWhen, then the timeout, and only then the
// windows. A child found to have ended is therefore neither killed nor marked as hung.
ChildResult DriveChild(PROCESS_INFORMATION pi, ChildResult result, DWORD timeoutMs,
                       int closeAfterBoxes, const std::function<bool()>& killWhen) {
  result.processId = pi.dwProcessId;
  ::CloseHandle(pi.hThread);

  const DWORD pollMs = killWhen ? 1 : kPollMs;
  // Posting IDOK returns before the box has closed, so the same window can turn up in several
  // polls; this list keeps it from being recorded twice.
  std::vector<HWND> answered;
  DWORD waited = 0;
  for (;;) {
    if (::WaitForSingleObject(pi.hProcess, pollMs) == WAIT_OBJECT_0) break;
    if (killWhen && killWhen()) {
      // If the child ended just before this call, TerminateProcess fails and killed stays false.
      // The wait that follows is needed because termination is only started here, and the exit
      // code is read below.
      result.killed = ::TerminateProcess(pi.hProcess, 255) != FALSE;
      ::WaitForSingleObject(pi.hProcess, INFINITE);
      break;
    }
    // Adds up the nominal waits, not clock time: 60000 ms at 20 ms a poll is 3000 rounds, and the
    // time spent reading windows comes on top.
    waited += pollMs;
    if (waited >= timeoutMs) {
      result.hung = true;
      ::TerminateProcess(pi.hProcess, 255);
      ::WaitForSingleObject(pi.hProcess, INFINITE);
      break;
    }
    WindowSearch search{pi.dwProcessId, {}, {}};
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    for (HWND box : search.boxes) {
      if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
      BoxSeen seen;
      seen.title = TextOf(box);
      ::EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&seen));
      result.boxes.push_back(seen);
      answered.push_back(box);
      ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    // A box found in this round, even one just answered, puts the closing off to a later round.
    // With closeAfterBoxes 0 the first visible window seen without a box is closed. The flag set
    // below means that WM_CLOSE was posted, once, not that the windows have gone.
    if (closeAfterBoxes >= 0 && !result.mainWindowClosed && search.boxes.empty() &&
        static_cast<int>(result.boxes.size()) >= closeAfterBoxes && !search.others.empty()) {
      for (HWND w : search.others) ::PostMessageA(w, WM_CLOSE, 0, 0);
      result.mainWindowClosed = true;
    }
  }
  ::GetExitCodeProcess(pi.hProcess, &result.exitCode);
  ::CloseHandle(pi.hProcess);
  return result;
}

}  // namespace

}  // namespace kbptest
