#include "ProgramDriver.h"

#include <tlhelp32.h>

#include <algorithm>

namespace test {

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
  if (!::SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 2000, &copied))
    return {};
  return std::string(text, std::min<size_t>(copied, sizeof text - 1));
}

struct WindowSearch {
  DWORD pid;
  std::vector<HWND> boxes;
  std::vector<HWND> others;  // visible top-level windows that are not boxes
};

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
    if (!t.empty()) box->text += (box->text.empty() ? "" : "\n") + t;
  }
  return TRUE;
}

}  // namespace

ProgramRun RunProgram(const std::string& commandLine, const std::string& workDir,
                      int closeAfterBoxes, DWORD timeoutMs) {
  ProgramRun run;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::vector<char> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  if (!::CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workDir.empty() ? nullptr : workDir.c_str(), &si, &pi))
    return run;
  run.started = true;
  run.processId = pi.dwProcessId;
  ::CloseHandle(pi.hThread);

  std::vector<HWND> answered;
  DWORD waited = 0;
  for (;;) {
    if (::WaitForSingleObject(pi.hProcess, kPollMs) == WAIT_OBJECT_0) break;
    waited += kPollMs;
    if (waited >= timeoutMs) {
      run.hung = true;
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
      run.boxes.push_back(seen);
      answered.push_back(box);
      ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    if (closeAfterBoxes >= 0 && !run.mainWindowClosed && search.boxes.empty() &&
        static_cast<int>(run.boxes.size()) >= closeAfterBoxes && !search.others.empty()) {
      for (HWND w : search.others) ::PostMessageA(w, WM_CLOSE, 0, 0);
      run.mainWindowClosed = true;
    }
  }
  ::GetExitCodeProcess(pi.hProcess, &run.exitCode);
  ::CloseHandle(pi.hProcess);
  return run;
}

void SkipWindowManagerWaits(const char* exeName) {
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  if (!ntdll || !::GetProcAddress(ntdll, "wine_get_version")) return;
  std::string key = std::string("Software\\Wine\\AppDefaults\\") + exeName + "\\X11 Driver";
  HKEY h;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
    return;
  ::RegSetValueExA(h, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  ::RegCloseKey(h);
}

std::vector<ProcessEntry> ProcessesNamed(const char* exeName) {
  std::vector<ProcessEntry> found;
  HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32 pe{};
  pe.dwSize = sizeof pe;
  for (BOOL ok = ::Process32First(snap, &pe); ok; ok = ::Process32Next(snap, &pe))
    if (_stricmp(pe.szExeFile, exeName) == 0)
      found.push_back({pe.th32ProcessID, pe.th32ParentProcessID});
  ::CloseHandle(snap);
  return found;
}

std::string WindowsPathOf(const std::string& unixPath) {
  using ToDos = WCHAR*(CDECL*)(const char*);
  auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
  if (!toDos) return unixPath;
  WCHAR* wide = toDos(unixPath.c_str());
  if (!wide) return unixPath;
  char path[MAX_PATH * 2] = "";
  ::WideCharToMultiByte(CP_ACP, 0, wide, -1, path, sizeof path, nullptr, nullptr);
  ::HeapFree(::GetProcessHeap(), 0, wide);
  return path;
}

std::string Quoted(const std::string& word) { return "\"" + word + "\""; }

}  // namespace test
