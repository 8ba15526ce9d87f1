// Runs the archiver program as a child process with a real command line and acts as its user:
// it answers every message box the program shows by pressing OK, and on request closes the
// program's main window once a given number of boxes has been answered.
//
// While the child runs, the driver looks every few milliseconds through the top-level windows
// for dialog boxes (class "#32770") of the child's process, reads their caption and the texts of
// their static controls, and posts IDOK. The box then returns inside the program exactly as if
// the user had pressed OK.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace test {

struct BoxSeen {
  std::string title;
  std::string text;  // the texts of its static controls, one per line
};

struct ProgramRun {
  bool started = false;
  bool hung = false;
  DWORD processId = 0;
  DWORD exitCode = 0;
  std::vector<BoxSeen> boxes;
  bool mainWindowClosed = false;  // the driver closed the main window
};

// closeAfterBoxes < 0: never close the main window (the program must end by itself).
ProgramRun RunProgram(const std::string& commandLine, const std::string& workDir,
                      int closeAfterBoxes = -1, DWORD timeoutMs = 120000);

// Makes Wine's X11 driver treat the program's windows as unmanaged, so that closing a box on our
// window-manager-less display does not wait two seconds for a confirmation. Nothing on Windows.
void SkipWindowManagerWaits(const char* exeName);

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

std::string Quoted(const std::string& word);

}  // namespace test
