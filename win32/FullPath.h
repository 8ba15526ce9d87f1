// Making a path from outside (the command line, a drop, a dialog) full before anything uses it:
// relative and drive-relative paths are resolved against the current folders, forward slashes
// become backslashes, doubled separators and "." and ".." components are folded.
#pragma once

#include <string>

namespace win {

// The full path, or an empty string when the system cannot make one (or it is longer than
// kMaxPathLength).
std::wstring FullPath(const std::wstring& path);

// `folder` with exactly one backslash at its end.
std::wstring WithTrailingBackslash(std::wstring folder);

}  // namespace win
