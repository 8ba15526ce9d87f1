/*
 * Turns the entries of a Windows folder into the walker's items. List runs Enumerate twice over a
 * folder, first with the mask for files, then with "*" for folders, and ItemOf converts each
 * entry. Inspect does the same for a single path without a search. Identify opens an item to get
 * its volume and file number, by which two paths to the same folder can be recognised; List asks
 * for it on folders only, sparing an open per file.
 */
#include "win32/FolderLister.h"

#include <windows.h>

#include "win32/Handle.h"
#include "win32/LongPath.h"

namespace win {

namespace {

bool IsDirectory(const WIN32_FIND_DATAW& fd) {
  return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsSelfOrParent(const wchar_t* name) {
  // Only "." and ".." match; a name such as "..a" is a real entry and stays.
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

// The volume and file number of what `path` reaches, links and junctions followed.
engine::ItemId Identify(const std::wstring& path) {
  engine::ItemId id;
  SystemPath p(path.c_str());
  if (!p.get()) return id;
  // Opening a folder needs the backup-semantics flag.
  FileHandle h(::CreateFileW(p.get(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  // If the item cannot be opened or queried, as with a junction whose target is gone, known is not
  // set and the item is still listed.
  if (h.valid() && ::GetFileInformationByHandle(h.get(), &info)) {
    id.device = info.dwVolumeSerialNumber;
    id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.known = true;
  }
  return id;
}

// Calls `each` for every entry that FindFirstFileW/FindNextFileW give for the pattern; the
// enumeration handle is closed before this returns. False, with the error, when the pattern
// cannot be enumerated for another reason than having no match.
template <typename Each>
bool Enumerate(const std::wstring& pattern, uint32_t* error, Each each) {
  WIN32_FIND_DATAW fd;
  SystemPath p(pattern.c_str());
  if (!p.get()) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  FindHandle find(::FindFirstFileW(p.get(), &fd));
  if (!find.valid()) {
    const DWORD e = ::GetLastError();
    // No match is a normal result, as when no file fits the mask: the callback never runs and
    // *error stays untouched.
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES) return true;
    *error = e;
    return false;
  }
  // FindFirstFileW has already filled fd with the first entry, so it is handled before asking for
  // the next.
  do {
    if (!IsSelfOrParent(fd.cFileName)) each(fd);
  } while (::FindNextFileW(find.get(), &fd));
  return true;
}

engine::ListedItem<std::wstring> ItemOf(const WIN32_FIND_DATAW& fd) {
  engine::ListedItem<std::wstring> item;
  item.name = fd.cFileName;
  item.orderName.assign(item.name.begin(), item.name.end());
  item.kind = IsDirectory(fd) ? engine::ItemKind::Folder : engine::ItemKind::File;
  if (!IsDirectory(fd))
    item.size = static_cast<int64_t>((static_cast<uint64_t>(fd.nFileSizeHigh) << 32) |
                                     fd.nFileSizeLow);
  return item;
}

}  // namespace

bool FolderLister::List(const std::wstring& folder,
                        std::vector<engine::ListedItem<std::wstring>>* items, uint32_t* error) {
  items->clear();
  std::wstring f = folder;
  // The pattern needs a separator, but a root such as "C:\" already ends in one.
  if (f.empty() || f.back() != L'\\') f += L'\\';
  // Two passes, as the mask picks files only.
  const bool filesListed = Enumerate(f + mask_, error, [&](const WIN32_FIND_DATAW& fd) {
    // A folder whose name fits the mask is skipped here, or the second pass would list it twice.
    if (!IsDirectory(fd)) items->push_back(ItemOf(fd));
  });
  if (!filesListed) return false;
  // If this pass fails, the files found by the first remain in items, so a caller must go by the
  // result.
  return Enumerate(f + L"*", error, [&](const WIN32_FIND_DATAW& fd) {
    if (!IsDirectory(fd)) return;
    engine::ListedItem<std::wstring> item = ItemOf(fd);
    item.id = Identify(f + item.name);
    items->push_back(std::move(item));
  });
}

engine::ListedItem<std::wstring> FolderLister::Inspect(const std::wstring& path) {
  engine::ListedItem<std::wstring> item;
  SystemPath p(path.c_str());
  const DWORD attributes = p.get() ? ::GetFileAttributesW(p.get()) : INVALID_FILE_ATTRIBUTES;
  // Any failure to read the attributes counts as Missing, a denied access as well as an absent
  // path.
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    item.kind = engine::ItemKind::Missing;
    return item;
  }
  item.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? engine::ItemKind::Folder
                                                      : engine::ItemKind::File;
  // Unlike in List, a file gets its identity too; name and size are left unset.
  item.id = Identify(path);
  return item;
}

std::wstring FolderLister::Join(const std::wstring& folder, const std::wstring& name) const {
  if (!folder.empty() && folder.back() == L'\\') return folder + name;
  return folder + L'\\' + name;
}

}  // namespace win
