// A file's or folder's modification time and the attributes the extension block keeps
// (read-only, hidden, system, archive): read and set through the wide calls, long paths in
// their "\\?\" form. No standard library: the stub uses it too.
#pragma once

#include <windows.h>

#include <cstdint>

namespace win {

// The time (100-ns units since 1601 UTC, a FILETIME as one number) and the attributes of a
// file or folder; false with the last error set.
bool ReadStamp(const wchar_t* path, uint64_t* time, DWORD* attributes);
// Sets the modification time through an open handle (written with FILE_WRITE_ATTRIBUTES);
// 0 or the system error code.
DWORD SetTime(HANDLE file, uint64_t time);
// The same for a file or folder named by its path; 0 or the system error code.
DWORD SetTime(const wchar_t* path, uint64_t time);
// Replaces the kept attributes (kbp::kKeptAttributes) of a file or folder with `attributes`,
// leaving the others as they are; 0 or the system error code.
DWORD SetKeptAttributes(const wchar_t* path, uint32_t attributes);
// The same through an open handle (written with FILE_WRITE_ATTRIBUTES).
DWORD SetKeptAttributes(HANDLE file, uint32_t attributes);

}  // namespace win
