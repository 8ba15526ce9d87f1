/*
 * Resolves paths to full form within kMaxPathLength and normalises the end of folder paths.
 */
#include "FullPath.h"

#include <windows.h>

#include "LongPath.h"

namespace win {

std::wstring FullPath(const std::wstring& path) {
  if (path.empty() || path.size() > kMaxPathLength) return std::wstring();
  std::wstring full(kMaxPathLength + 1, L'\0');
  DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(),
                               nullptr);
  // A result above the limit is the size needed, not a length written.
  if (n == 0 || n > kMaxPathLength) return std::wstring();
  full.resize(n);
  return full;
}

std::wstring WithTrailingBackslash(std::wstring folder) {
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  // "C:\dir\\" gives "C:\dir\", and an empty folder gives "\".
  folder += L'\\';
  return folder;
}

}  // namespace win
