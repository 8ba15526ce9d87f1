/*
 * Passes the process's wide command line to SplitArgs, which drops the program's own path.
 */
#include "archiver/shell/ParamStrs.h"

#include <windows.h>

#include "archiver/shell/StartupArgs.h"

namespace archiver {

std::vector<std::wstring> ParamStrs() { return SplitArgs(::GetCommandLineW()); }

}  // namespace archiver
