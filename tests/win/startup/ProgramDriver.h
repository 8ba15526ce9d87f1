// Runs the archiver program as a child process with a real command line and acts as its user,
// through the shared driver of the Windows tests (ChildProcess.h): it answers every message box
// by pressing OK and, on request, closes the main window once a given number of boxes has been
// answered. Also: the processes of a name, and Windows paths of the build's Linux paths.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ChildProcess.h"

namespace test {

// The program runs through the shared driver of the Windows tests.
using kbptest::BoxSeen;
using kbptest::Quoted;
using kbptest::SkipWindowManagerWaits;
using ProgramRun = kbptest::ChildResult;

// closeAfterBoxes < 0: never close the main window (the program must end by itself).
inline ProgramRun RunProgram(const std::string& commandLine, const std::string& workDir,
                             int closeAfterBoxes = -1, DWORD timeoutMs = 120000) {
  return kbptest::RunChild(commandLine, workDir, timeoutMs, closeAfterBoxes);
}

// Ids of the running processes with the given file name (case-insensitive), each with its
// parent's id.
struct ProcessEntry {
  DWORD id;
  DWORD parentId;
};
std::vector<ProcessEntry> ProcessesNamed(const char* exeName);

// The Windows form of a Linux path under Wine (the build hands us Linux paths); unchanged when
// not under Wine.
std::string WindowsPathOf(const std::string& unixPath);

}  // namespace test
