// Whether a file or folder name can be held by Windows, for the names an archive is made from
// on another system: such a name ends up as a component of an index path, and every reader of
// the archive is a Windows program or judges paths as one.
#pragma once

#include <cstddef>

namespace kbp {

enum class NameProblem {
  None = 0,
  Backslash,     // '\' would become a separator inside the index path
  ReservedChar,  // one of : * ? " < > |
  ControlChar,   // a character below 32
  TrailingDotSpace,
  DeviceName,  // CON, NUL, COM1, ... also with an extension
  Empty,       // an empty name, "." or ".."
};

NameProblem CheckWindowsName(const char16_t* name, size_t length);
const char* DescribeNameProblem(NameProblem p);

}  // namespace kbp
