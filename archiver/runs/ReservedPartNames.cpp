#include "archiver/runs/ReservedPartNames.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "win32/Text.h"

namespace archiver {

namespace {

// Names compared as the file system compares them: without regard to case.
std::wstring Folded(std::wstring s) {
  if (!s.empty()) ::CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

// Whether the code page 949 bytes hold ".part" in any case. Its letters are single bytes in
// code page 949, so a caption without them cannot name such a part (trail bytes may make a
// false match, which only costs a decoding).
bool MayHoldPartSuffix(const std::string& caption) {
  static const char kSuffix[] = ".part";
  auto same = [](char a, char b) { return a == b || (a >= 'A' && a <= 'Z' && a - 'A' + 'a' == b); };
  return std::search(caption.begin(), caption.end(), kSuffix, kSuffix + 5, same) != caption.end();
}

}  // namespace

ReservedPartNames::ReservedPartNames(const std::wstring& folder,
                                     const std::vector<std::string>& captions) {
  static const wchar_t kSuffix[] = L".PART";
  const size_t suffixLength = std::wcslen(kSuffix);
  for (const std::string& caption : captions) {
    std::wstring path;
    if (!MayHoldPartSuffix(caption) || !win::FromCp949(caption, &path)) continue;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    path = Folded(folder + path);
    for (size_t end = folder.size(); end <= path.size(); ++end) {
      if (end < path.size() && path[end] != L'\\') continue;
      if (end >= suffixLength && path.compare(end - suffixLength, suffixLength, kSuffix) == 0)
        folded_.push_back(path.substr(0, end));
    }
  }
  std::sort(folded_.begin(), folded_.end());
}

bool ReservedPartNames::IsReserved(const wchar_t* path, const void* self) {
  const auto& names = static_cast<const ReservedPartNames*>(self)->folded_;
  return !names.empty() && std::binary_search(names.begin(), names.end(), Folded(path));
}

}  // namespace archiver
