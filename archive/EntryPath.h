// The check every entry path of an archive passes before anything is created for it: only a
// relative path made of ordinary names may be written below the output folder.
#pragma once

#include "Span.h"

namespace kbp {

enum class PathProblem {
  None = 0,
  Empty,            // an empty path or an empty component ("a\\b", trailing '\')
  Absolute,         // a leading '\' or '/', UNC or device prefix
  Colon,            // a drive letter, an alternate data stream, any ':'
  DotComponent,     // a "." or ".." component
  TrailingDotSpace, // a component ending in '.' or ' '
  ControlChar,      // a byte below 32
  DeviceName,       // CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension
};

PathProblem CheckEntryPath(Span path);
const char* DescribePathProblem(PathProblem p);

}  // namespace kbp
