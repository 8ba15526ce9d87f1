#include "Paths.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "File.h"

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
    if (i < n && dir[i] != L'\\') continue;
    if (i == 0 || dir[i - 1] == L'\\') continue;  // a doubled separator
    wchar_t saved = dir[i];
    dir[i] = 0;
    if (!IsFolder(dir)) {
      SystemPath p(dir);
      if (!p.get() || (!::CreateDirectoryW(p.get(), nullptr) && !IsFolder(dir))) return false;
    }
    dir[i] = saved;
  }
  return true;
}

bool ModulePath(wchar_t* out, size_t cap) {
  if (cap == 0 || cap > 0xFFFF) return false;
  DWORD n = ::GetModuleFileNameW(nullptr, out, static_cast<DWORD>(cap));
  return n > 0 && n < cap;
}

size_t FolderPartLength(const char* path) {
  size_t end = 0;
  for (const char* p = path; *p;) {
    if (*p == '\\' || *p == ':') end = static_cast<size_t>(p - path) + 1;
    p = (::IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1]) ? p + 2 : p + 1;
  }
  return end;
}

bool IsFile(const char* path) {
  DWORD a = ::GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const char* path) {
  DWORD a = ::GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const char* path) {
  char dir[MAX_PATH + 1];
  size_t n = std::strlen(path);
  if (n > MAX_PATH) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::memcpy(dir, path, n + 1);
  if (n > 0 && dir[n - 1] == '\\' && FolderPartLength(dir) == n) dir[--n] = 0;
  if (n == 0 || IsFolder(dir)) return true;
  // Walk the separators from the left and create every folder that is missing, from the
  // outermost one inwards.
  for (size_t i = 0; i <= n; ++i) {
    bool end = (i == n);
    if (!end && dir[i] != '\\') {
      if (::IsDBCSLeadByte(static_cast<BYTE>(dir[i])) && dir[i + 1]) ++i;
      continue;
    }
    if (i == 0 || dir[i - 1] == ':' || (i >= 1 && dir[i - 1] == '\\')) continue;  // root, "\\"
    char saved = dir[i];
    dir[i] = 0;
    if (!IsFolder(dir) && !::CreateDirectoryA(dir, nullptr) && !IsFolder(dir)) return false;
    dir[i] = saved;
  }
  return true;
}

bool ModulePath(char (&out)[MAX_PATH + 1]) {
  DWORD n = ::GetModuleFileNameA(nullptr, out, MAX_PATH + 1);
  return n > 0 && n <= MAX_PATH;
}

namespace {

// Creates a new file with a name of its own in `folder` ("." for the current one) and names it
// in `path`: one create per file, where GetTempFileName would create the file and we would then
// open it a second time.
File CreateTemporaryFile(const char* folder, char (&path)[MAX_PATH + 1]) {
  static LONG counter = 0;
  size_t n = std::strlen(folder);
  bool separator = n > 0 && folder[n - 1] != '\\' && folder[n - 1] != ':';
  // "~kbp" + 8 hex digits of the process + 8 of a counter + ".tmp"
  if (n + separator + 4 + 16 + 4 > MAX_PATH) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return File();
  }
  const char hex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char* p = path;
    std::memcpy(p, folder, n);
    p += n;
    if (separator) *p++ = '\\';
    std::memcpy(p, "~kbp", 4);
    p += 4;
    uint32_t parts[2] = {static_cast<uint32_t>(::GetCurrentProcessId()),
                         static_cast<uint32_t>(::InterlockedIncrement(&counter))};
    for (uint32_t v : parts)
      for (int shift = 28; shift >= 0; shift -= 4) *p++ = hex[(v >> shift) & 0xF];
    std::memcpy(p, ".tmp", 5);
    File f = File::CreateNew(path);
    if (f.valid() || ::GetLastError() != ERROR_FILE_EXISTS) return f;
  }
  return File();
}

DWORD LastErrorOr(DWORD fallback) {
  DWORD e = ::GetLastError();
  return e ? e : fallback;
}

// Writes a file that must not exist yet under its own name; when the write fails, the file is
// removed again. Returns false when the name is taken; `error` then stays 0.
bool SaveNewFile(const char* target, const void* data, size_t size, DWORD& error) {
  error = 0;
  File out = File::CreateNew(target);
  if (!out.valid()) {
    DWORD e = LastErrorOr(ERROR_WRITE_FAULT);
    if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) return false;
    error = e;
    return true;
  }
  if (!out.Write(data, size)) {
    error = LastErrorOr(ERROR_WRITE_FAULT);
    // Removed through the handle, so that a file someone else has put under the name since
    // cannot be hit; by name only when that is refused.
    bool marked = out.MarkForDeletion();
    out.Close();
    if (!marked) ::DeleteFileA(target);
  }
  return true;
}

// Replaces an existing file through a temporary one in its folder.
DWORD SaveOverExistingFile(const char* target, const void* data, size_t size) {
  char folder[MAX_PATH + 1];
  size_t n = FolderPartLength(target);
  if (n > MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  std::memcpy(folder, target, n);
  folder[n] = 0;
  if (n == 0) std::strcpy(folder, ".");

  char temp[MAX_PATH + 1];
  File out = CreateTemporaryFile(folder, temp);
  if (!out.valid()) return LastErrorOr(ERROR_WRITE_FAULT);
  DWORD error = out.Write(data, size) ? 0 : LastErrorOr(ERROR_WRITE_FAULT);
  if (!error) {
    DWORD attrs = ::GetFileAttributesA(target);
    if (attrs != INVALID_FILE_ATTRIBUTES &&
        (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
      error = ERROR_ACCESS_DENIED;
    } else if (!out.Rename(target, true)) {
      error = LastErrorOr(ERROR_WRITE_FAULT);
    }
  }
  out.Close();
  if (error) ::DeleteFileA(temp);
  return error;
}

}  // namespace

DWORD SaveFileReplacing(const char* target, const void* data, size_t size) {
  DWORD error = 0;
  if (SaveNewFile(target, data, size, error)) return error;
  return SaveOverExistingFile(target, data, size);
}

}  // namespace win
