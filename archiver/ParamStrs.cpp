#include "ParamStrs.h"

#include <windows.h>

#include "StartupArgs.h"

namespace archiver {
namespace {

bool IsSystemLeadByte(unsigned char c) { return ::IsDBCSLeadByte(c) != FALSE; }

}  // namespace

std::vector<std::string> ParamStrs(const char* commandLine) {
  return SplitArgs(commandLine, IsSystemLeadByte);
}

std::vector<std::string> ParamStrs() { return ParamStrs(::GetCommandLineA()); }

}  // namespace archiver
