/*
 * Tests what exists under a path, creates chains of folders and splits off folder parts. The wide
 * IsFile, IsFolder and ForceDirectories pass their path through SystemPath, so one that it refuses
 * counts as absent in the tests and as a failure when folders are created. The char forms convert
 * through Cp949Path and call their wide namesakes, except FolderPartLength, which scans the bytes
 * itself.
 */
#include "Paths.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "File.h"
#include "LeadByte.h"
#include "SafeSave.h"
#include "Text.h"

namespace win {

size_t FolderPartLength(const wchar_t* path) {
  size_t end = 0;
  for (size_t i = 0; path[i]; ++i)
    if (path[i] == L'\\' || path[i] == L':') end = i + 1;
  return end;
}

bool IsFile(const wchar_t* path) {
  SystemPath p(path);
  DWORD a = p.get() ? ::GetFileAttributesW(p.get()) : INVALID_FILE_ATTRIBUTES;
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const wchar_t* path) {
  SystemPath p(path);
  DWORD a = p.get() ? ::GetFileAttributesW(p.get()) : INVALID_FILE_ATTRIBUTES;
  // INVALID_FILE_ATTRIBUTES has every bit set, the folder bit too, so it must be ruled out first
  // or a missing path would pass as a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// The length of the root of a path that no folder call creates: "C:\", "\\server\share\",
// "\\?\C:\", "\\?\UNC\server\share\"; 0 for a relative path.
size_t RootLength(const wchar_t* p, size_t n) {
  size_t i = 0;
  if (n >= 4 && p[0] == L'\\' && p[1] == L'\\' && p[2] == L'?' && p[3] == L'\\') {
    i = 4;
    if (n >= i + 4 && std::wcsncmp(p + i, L"UNC\\", 4) == 0) {
      i += 4;
    } else {
      return (n >= i + 3 && p[i + 1] == L':') ? i + 3 : i;
    }
  } else if (n >= 2 && p[0] == L'\\' && p[1] == L'\\') {
    i = 2;
  } else {
    if (n >= 2 && p[1] == L':') return (n >= 3 && p[2] == L'\\') ? 3 : 2;
    return p[0] == L'\\' ? 1 : 0;
  }
  // server\share\ after a UNC start.
  for (int parts = 0; parts < 2 && i < n; ++parts) {
    while (i < n && p[i] != L'\\') ++i;
    if (i < n) ++i;
  }
  // For "\\server\share\x" i goes from 2 to 9 to 15, the index of the 'x'.
  return i;
}

}  // namespace

bool ForceDirectories(const wchar_t* path) {
  wchar_t dir[kMaxPathLength + 1];
  size_t n = std::wcslen(path);
  if (n > kMaxPathLength) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::wmemcpy(dir, path, n + 1);
  if (n > 0 && dir[n - 1] == L'\\') dir[--n] = 0;
  if (n == 0 || IsFolder(dir)) return true;
  // Walk the separators from the left and create every folder that is missing, from the
  // outermost one inwards.
  for (size_t i = RootLength(dir, n); i <= n; ++i) {
    // For "C:\a\b" the walk starts at 3, cuts at 4 to handle "C:\a", then reaches n = 6 for the
    // whole path.
    if (i < n && dir[i] != L'\\') continue;
    if (i == 0 || dir[i - 1] == L'\\') continue;  // a doubled separator
    wchar_t saved = dir[i];
    dir[i] = 0;
    if (!IsFolder(dir)) {
      SystemPath p(dir);
      // A failed creation is forgiven when the folder exists by now, as when another process made
      // it in between.
      if (!p.get() || (!::CreateDirectoryW(p.get(), nullptr) && !IsFolder(dir))) return false;
    }
    dir[i] = saved;
  }
  return true;
}

bool ModulePath(wchar_t* out, size_t cap) {
  if (cap == 0 || cap > 0xFFFF) return false;
  DWORD n = ::GetModuleFileNameW(nullptr, out, static_cast<DWORD>(cap));
  // A path that was cut short returns cap itself, so only n < cap means a whole one.
  return n > 0 && n < cap;
}

size_t FolderPartLength(const char* path) {
  size_t end = 0;
  for (const char* p = path; *p;) {
    if (*p == '\\' || *p == ':') end = static_cast<size_t>(p - path) + 1;
    // A lead byte right before the terminator counts as one byte, or the step would jump past the
    // end.
    p = (IsCp949LeadByte(static_cast<unsigned char>(*p)) && p[1]) ? p + 2 : p + 1;
  }
  return end;
}

// The code page 949 forms: converted exactly, then the wide calls.
bool IsFile(const char* path) {
  Cp949Path p(path);
  return p.get() && IsFile(p.get());
}

bool IsFolder(const char* path) {
  Cp949Path p(path);
  return p.get() && IsFolder(p.get());
}

bool ForceDirectories(const char* path) {
  Cp949Path p(path);
  return p.get() && ForceDirectories(p.get());
}

DWORD SaveFileReplacing(const char* target, const void* data, size_t size) {
  Cp949Path p(target);
  return p.get() ? SaveFileReplacing(p.get(), data, size) : ::GetLastError();
}

}  // namespace win
