// The running process's arguments: the words of its command line after its own path, with the
// double-byte characters of the system code page stepped over whole.
#pragma once

#include <string>
#include <vector>

namespace archiver {

std::vector<std::string> ParamStrs(const char* commandLine);
std::vector<std::string> ParamStrs();  // of GetCommandLineA()

}  // namespace archiver
