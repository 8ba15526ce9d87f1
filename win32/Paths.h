// Path helpers over plain ANSI strings (no STL, so the stub can use them too). Paths are at
// most MAX_PATH characters, as for every ANSI file call.
#pragma once

#include <windows.h>

#include <cstddef>

namespace win {

// Length of the folder part: the text up to and including the last backslash or colon
// (0 when there is none). Double-byte characters are stepped over whole.
size_t FolderPartLength(const char* path);

bool IsFile(const char* path);    // an existing file that is not a folder
bool IsFolder(const char* path);  // an existing folder

// Creates the folder together with every missing parent; one trailing backslash is ignored.
// True when the folder exists afterwards.
bool ForceDirectories(const char* path);

// The full path of the running program, and its folder part (with its trailing backslash).
bool ModulePath(char (&out)[MAX_PATH + 1]);

// Saves the bytes so that a failed write neither leaves a half-written file under the target's
// name nor destroys the file that was there. A new name is written in place and removed again
// when the write fails; over an existing file the bytes go to a temporary file in the same
// folder, which is moved over the target only when complete. A read-only target is left alone.
// Returns 0 or the system error code.
DWORD SaveFileReplacing(const char* target, const void* data, size_t size);

}  // namespace win
