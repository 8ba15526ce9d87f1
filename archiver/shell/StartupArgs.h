// The archiver's command line: its arguments and the action they ask for at start-up. Portable
// (no windows.h): the lead-byte test of the code page comes from the caller; ParamStrs.h gives
// the running process's arguments.
#pragma once

#include <string>
#include <vector>

#include "win32/CommandLine.h"

namespace archiver {

// The words of a command line after the first (the program's own path), split as
// win::CommandLineWords splits them: the wide line of the process, or an ANSI one.
std::vector<std::wstring> SplitArgs(const wchar_t* commandLine);
std::vector<std::string> SplitArgs(const char* commandLine, win::LeadByteTest isLeadByte);

struct StartupAction {
  enum class Kind {
    None,               // compression page, empty list
    AnalyseArchive,     // extraction page, then click the analyse button
    CompressPath,       // add `path` to the list as by a drop, then click the compress button
    MakeSelfExtractor,  // write archiveName's self-extractor, report and exit
  };
  Kind kind = Kind::None;
  // The archive name to take (for MakeSelfExtractor, only once the stub file is open), as
  // typed: the caller makes it a full path.
  std::wstring archiveName;
  // CompressPath: the file or folder to compress, as typed.
  std::wstring path;
};

// Maps the arguments to the start-up action:
//   exactly one                 AnalyseArchive, archive = arg 1
//   "/c" path                   CompressPath, path = arg 2, archive = arg 2 + ".kbp"
//   "/d" path                   AnalyseArchive, archive = arg 2
//   "/e" path                   MakeSelfExtractor, archive = arg 2
//   none, or anything else      None
// Switches compare exactly (case-sensitive); arguments after the second are ignored.
StartupAction ChooseStartupAction(const std::vector<std::wstring>& args);

}  // namespace archiver
