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

namespace {

// The attributes to set so that the kept ones are `attributes` and the others stay as `now`;
// 0 when nothing changes.
DWORD WantedAttributes(DWORD now, uint32_t attributes) {
  DWORD wanted = (now & ~DWORD(kbp::kKeptAttributes)) | (attributes & kbp::kKeptAttributes);
  // FILE_ATTRIBUTE_NORMAL stands alone; the folder bit is not set through these calls.
  wanted &= ~DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL);
  if (wanted == (now & ~DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL))) return 0;
  return wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
}

}  // namespace

DWORD SetKeptAttributes(const wchar_t* path, uint32_t attributes) {
  SystemPath system(path);
  if (!system.get()) return ::GetLastError();
  DWORD now = ::GetFileAttributesW(system.get());
  if (now == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
  DWORD wanted = WantedAttributes(now, attributes);
  if (wanted == 0) return 0;
  return ::SetFileAttributesW(system.get(), wanted) ? 0 : ::GetLastError();
}

DWORD SetKeptAttributes(HANDLE file, uint32_t attributes) {
  FILE_BASIC_INFO info;
  if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info))
    return ::GetLastError();
  DWORD wanted = WantedAttributes(info.FileAttributes, attributes);
  if (wanted == 0) return 0;
  // Times of 0 are left as they are.
  FILE_BASIC_INFO change = {};
  change.FileAttributes = wanted;
  return ::SetFileInformationByHandle(file, FileBasicInfo, &change, sizeof change)
             ? 0
             : ::GetLastError();
}

}  // namespace win
