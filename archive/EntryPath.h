// The check every entry path of an archive passes before anything is created for it: only a
// relative path made of ordinary names may be written below the output folder.
//
// The programs decode an entry path strictly from code page 949 to UTF-16 and check the UTF-16
// form, which also sees the device names spelt with superscript digits (COM¹). The byte form
// applies the same rules to the code page 949 bytes as they stand.
#pragma once

#include <cstddef>

#include "Span.h"

namespace kbp {

enum class PathProblem {
  None = 0,
  Empty,            // an empty path or an empty component ("a\\b", trailing '\')
  Absolute,         // a leading '\' or '/', UNC or device prefix
  Colon,            // a drive letter, an alternate data stream, any ':'
  DotComponent,     // a "." or ".." component
  TrailingDotSpace, // a component ending in '.' or ' '
  ControlChar,      // a character below 32
  DeviceName,       // a reserved device name (below), also with an extension
};

// The reserved device names, compared without regard to ASCII case, each also with an extension
// and with spaces before the dot ("nul .txt"): CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, COM¹,
// COM², COM³, LPT¹, LPT², LPT³ (U+00B9, U+00B2, U+00B3), CONIN$, CONOUT$, CLOCK$.
PathProblem CheckEntryPath(Span path);
PathProblem CheckEntryPath(const char16_t* path, size_t length);
PathProblem CheckEntryPath(const wchar_t* path, size_t length);
const char* DescribePathProblem(PathProblem p);

}  // namespace kbp
