#include "archiver/entries/FindAllFiles.h"

#include <windows.h>

#include "win32/Handle.h"
#include "win32/LongPath.h"
#include "win32/Paths.h"

namespace archiver {

namespace {

// What a folder is, whatever path leads to it (a link or junction reaches the same identity).
struct FolderId {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool known = false;
  bool operator==(const FolderId& o) const {
    return known && o.known && volume == o.volume && indexHigh == o.indexHigh &&
           indexLow == o.indexLow;
  }
};

FolderId IdentifyFolder(const std::wstring& path) {
  FolderId id;
  // Opening a folder needs the backup-semantics flag; links are followed to their target.
  win::SystemPath p(path.c_str());
  if (!p.get()) return id;
  win::FileHandle h(::CreateFileW(p.get(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (h.valid() && ::GetFileInformationByHandle(h.get(), &info)) {
    id.volume = info.dwVolumeSerialNumber;
    id.indexHigh = info.nFileIndexHigh;
    id.indexLow = info.nFileIndexLow;
    id.known = true;
  }
  return id;
}

bool IsDirectory(const WIN32_FIND_DATAW& fd) {
  return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Calls `each` for every entry that FindFirstFile/FindNextFile give for the pattern; the
// enumeration handle is closed before this returns.
template <typename Each>
void Enumerate(const std::wstring& pattern, Each each) {
  WIN32_FIND_DATAW fd;
  win::SystemPath p(pattern.c_str());
  if (!p.get()) return;
  win::FindHandle find(::FindFirstFileW(p.get(), &fd));
  if (!find.valid()) return;
  do {
    each(fd);
  } while (::FindNextFileW(find.get(), &fd));
}

// `ancestors` holds the folders from the scan's root down to `folder`'s parent.
void Scan(WideList& list, const std::wstring& folder, const std::wstring& mask, bool recurse,
          std::vector<FolderId>& ancestors) {
  std::wstring f = folder;
  if (f.empty() || f.back() != L'\\') f += L'\\';

  Enumerate(f + mask, [&](const WIN32_FIND_DATAW& fd) {
    if (!IsDirectory(fd)) list.push_back(f + fd.cFileName);
  });

  WideList subfolders;
  Enumerate(f + L"*", [&](const WIN32_FIND_DATAW& fd) {
    if (IsDirectory(fd) && fd.cFileName[0] != L'.') {
      list.push_back(f + fd.cFileName);
      subfolders.push_back(f + fd.cFileName);
    }
  });

  if (!recurse) return;
  for (const std::wstring& sub : subfolders) {
    FolderId id = IdentifyFolder(sub);
    bool cycle = false;
    for (const FolderId& a : ancestors) cycle = cycle || a == id;
    if (cycle) continue;  // a link back into the folders being searched
    ancestors.push_back(id);
    Scan(list, sub, mask, recurse, ancestors);
    ancestors.pop_back();
  }
}

}  // namespace

void FindAllFiles(WideList& list, const std::wstring& folder, const std::wstring& mask,
                  bool recurse) {
  std::vector<FolderId> ancestors{IdentifyFolder(folder)};
  Scan(list, folder, mask, recurse, ancestors);
}

std::wstring NamePart(const std::wstring& path) {
  return path.substr(win::FolderPartLength(path.c_str()));
}

}  // namespace archiver
