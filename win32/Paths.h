// Path helpers (no standard library, so the stub can use them too). The wide forms take paths
// of up to kMaxPathLength characters (a full path of MAX_PATH or more goes down in its "\\?\"
// form); the ANSI forms, at most MAX_PATH characters, remain for callers not yet moved.
#pragma once

#include <windows.h>

#include <cstddef>

#include "LongPath.h"

namespace win {

// The wide forms.
size_t FolderPartLength(const wchar_t* path);
bool IsFile(const wchar_t* path);
bool IsFolder(const wchar_t* path);
bool ForceDirectories(const wchar_t* path);
// The full path of the running program; false when it does not fit into `cap` characters.
bool ModulePath(wchar_t* out, size_t cap);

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
