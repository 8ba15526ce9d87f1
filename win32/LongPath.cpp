#include "LongPath.h"

#include <windows.h>

#include <cwchar>

namespace win {

namespace {

// Paths below this length are taken by every call, CreateDirectory included (MAX_PATH less the
// room it keeps for an 8.3 file name).
constexpr size_t kPlainLimit = MAX_PATH - 12;

bool StartsWith(const wchar_t* s, const wchar_t* prefix) {
  return std::wcsncmp(s, prefix, std::wcslen(prefix)) == 0;
}

}  // namespace

SystemPath::SystemPath(const wchar_t* path) {
  size_t n = std::wcslen(path);
  if (n > kMaxPathLength) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return;
  }
  if (n < kPlainLimit || StartsWith(path, L"\\\\?\\")) {
    path_ = path;
    return;
  }
  // The full, cleaned form behind the prefix: "\\?\C:\..." or "\\?\UNC\server\share\...".
  wchar_t full[kMaxPathLength + 1];
  DWORD m = ::GetFullPathNameW(path, kMaxPathLength + 1, full, nullptr);
  if (m == 0) return;
  if (m > kMaxPathLength) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return;
  }
  const wchar_t* rest = full;
  const wchar_t* prefix = L"\\\\?\\";
  if (StartsWith(full, L"\\\\")) {
    prefix = L"\\\\?\\UNC\\";
    rest = full + 2;
  } else if (!(full[0] && full[1] == L':' && full[2] == L'\\')) {
    path_ = path;  // a device path or some other form: as it is
    return;
  }
  size_t p = std::wcslen(prefix);
  std::wmemcpy(buffer_, prefix, p);
  std::wcscpy(buffer_ + p, rest);
  path_ = buffer_;
}

}  // namespace win
