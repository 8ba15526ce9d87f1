#include "FileStamp.h"

#include "Handle.h"
#include "LongPath.h"
#include "archive/ExtensionBlock.h"

namespace win {

bool ReadStamp(const wchar_t* path, uint64_t* time, DWORD* attributes) {
  SystemPath system(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!system.get() || !::GetFileAttributesExW(system.get(), GetFileExInfoStandard, &data))
    return false;
  *time = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
  *attributes = data.dwFileAttributes;
  return true;
}

DWORD SetTime(HANDLE file, uint64_t time) {
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(time);
  t.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return ::SetFileTime(file, nullptr, nullptr, &t) ? 0 : ::GetLastError();
}

DWORD SetTime(const wchar_t* path, uint64_t time) {
  SystemPath system(path);
  if (!system.get()) return ::GetLastError();
  // Folders open only with backup semantics; a reparse point is stamped itself, not followed.
  FileHandle h(::CreateFileW(system.get(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr));
  if (!h.valid()) return ::GetLastError();
  return SetTime(h.get(), time);
}

DWORD SetKeptAttributes(const wchar_t* path, uint32_t attributes) {
  SystemPath system(path);
  if (!system.get()) return ::GetLastError();
  DWORD now = ::GetFileAttributesW(system.get());
  if (now == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
  DWORD wanted = (now & ~DWORD(kbp::kKeptAttributes)) | (attributes & kbp::kKeptAttributes);
  // FILE_ATTRIBUTE_NORMAL stands alone; the folder bit is not set through this call.
  wanted &= ~DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL);
  if (wanted == (now & ~DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL))) return 0;
  if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  return ::SetFileAttributesW(system.get(), wanted) ? 0 : ::GetLastError();
}

}  // namespace win
