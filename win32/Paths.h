// Path helpers (no standard library, so the stub can use them too). They take paths of up to
// kMaxPathLength characters (a full path of MAX_PATH or more goes down in its "\\?\" form).
// The code page 949 forms convert exactly and call the wide ones; no ANSI file call is made.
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

// Length of the folder part of a code page 949 text: up to and including the last backslash or
// colon (0 when there is none). Double-byte characters are stepped over whole.
size_t FolderPartLength(const char* path);

bool IsFile(const char* path);    // an existing file that is not a folder
bool IsFolder(const char* path);  // an existing folder

// Creates the folder together with every missing parent; one trailing backslash is ignored.
// True when the folder exists afterwards.
bool ForceDirectories(const char* path);

// The whole save of win32/SafeSave.h in one call; 0 or the system error code.
DWORD SaveFileReplacing(const char* target, const void* data, size_t size);

}  // namespace win
