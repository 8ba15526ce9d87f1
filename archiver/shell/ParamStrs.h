// The running process's arguments: the words of its wide command line after its own path.
#pragma once

#include <string>
#include <vector>

namespace archiver {

std::vector<std::wstring> ParamStrs();  // of GetCommandLineW()

}  // namespace archiver
