// run_answering TIMEOUT_MS COMMAND_LINE: runs a program of ours under the driver of the Windows
// tests (its boxes answered with OK), for tests that start the Windows programs from outside
// Windows (tests/kbp/wine_cross_test.cpp). Prints each box ("box: title: text") and ends with
// the program's exit code; 98 when it could not be started, 99 when it hung. Explorer windows
// the program started are ended.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "ChildProcess.h"
#include "ProgramDriver.h"

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc < 3) {
    std::fprintf(stderr, "usage: run_answering TIMEOUT_MS COMMAND_LINE\n");
    return 97;
  }
  const DWORD timeout = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
  const std::vector<test::ProcessEntry> before = test::ProcessesNamed("explorer.exe");
  kbptest::ChildResult r = kbptest::RunChild(std::wstring(argv[2]), std::wstring(), timeout);
  for (const kbptest::BoxSeen& b : r.boxes)
    std::printf("box: %s: %s\n", b.title.c_str(), b.text.c_str());
  for (const test::ProcessEntry& p : test::ProcessesNamed("explorer.exe")) {
    bool old = false;
    for (const test::ProcessEntry& b : before) old = old || b.id == p.id;
    if (old || p.parentId != r.processId) continue;
    if (HANDLE h = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, p.id)) {
      ::TerminateProcess(h, 0);
      ::WaitForSingleObject(h, 10000);
      ::CloseHandle(h);
    }
  }
  std::fflush(stdout);
  if (!r.started) return 98;
  if (r.hung) return 99;
  return static_cast<int>(r.exitCode);
}
