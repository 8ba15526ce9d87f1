// Runs a program of ours as a child process and waits for its exit code, answering the modal
// boxes it shows on the way.
//
// How it works: while the child runs, the driver looks every few milliseconds through the
// top-level windows for dialog boxes (class "#32770") that belong to the child's process, reads
// their caption and the text of their static controls, and presses OK by posting IDOK. The box
// then returns in the child exactly as if a user had pressed OK, so the shipped program needs no
// test switch. A child that has not ended after the timeout is killed and marked as hung.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace kbptest {

struct BoxSeen {
  std::string title;
  std::string text;  // the texts of its static controls, one per line
};

struct ChildResult {
  bool started = false;
  DWORD startError = 0;  // why CreateProcess failed, when it did
  bool hung = false;
  DWORD processId = 0;
  DWORD exitCode = 0;
  std::vector<BoxSeen> boxes;
  bool mainWindowClosed = false;  // the driver closed the child's other windows
  bool killed = false;            // ended by RunChildKilledWhen
};

// commandLine is passed to CreateProcessA as it is (quote the program's path yourself);
// workDir may be empty for the driver's own working folder. With closeAfterBoxes >= 0 the
// driver also closes the child's other visible windows (its main window) once that many boxes
// have been answered and none is open; below 0 the child must end by itself.
ChildResult RunChild(const std::string& commandLine, const std::string& workDir,
                     DWORD timeoutMs = 60000, int closeAfterBoxes = -1);
// The same through CreateProcessW, for command lines and folders that code page 949 cannot hold.
ChildResult RunChild(const std::wstring& commandLine, const std::wstring& workDir,
                     DWORD timeoutMs = 60000, int closeAfterBoxes = -1);

// Runs the child as RunChild does (closeAfterBoxes < 0) and ends it abruptly with
// TerminateProcess, as Task Manager or a crash would, as soon as `killWhen` says so; it is asked
// every millisecond or so. A child that ends first is not killed (result.killed is false).
ChildResult RunChildKilledWhen(const std::wstring& commandLine, const std::wstring& workDir,
                               const std::function<bool()>& killWhen, DWORD timeoutMs = 60000);

// Under Wine on a display without a window manager (our Xvfb), closing a box makes the X11
// driver wait two seconds for the window manager to confirm that the window is gone, so every
// answered box costs two seconds. Marking the program (by its file name, e.g. "start.exe") as
// not managed in Wine's per-program settings of the prefix removes that wait. Does nothing on
// Windows.
void SkipWindowManagerWaits(const char* exeName);

// Quotes one word of a command line.
std::string Quoted(const std::string& word);

}  // namespace kbptest
