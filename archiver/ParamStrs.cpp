/*
 * Splits the running process's wide command line into argument words.
 */
#include "ParamStrs.h"

#include <windows.h>

#include "StartupArgs.h"

namespace archiver {

std::vector<std::wstring> ParamStrs() { return SplitArgs(::GetCommandLineW()); }

}  // namespace archiver
