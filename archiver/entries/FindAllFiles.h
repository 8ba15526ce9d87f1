// The full paths below a folder, in the order they are archived (engine/FolderWalk.h).
#pragma once

#include <string>
#include <vector>

namespace archiver {

using StringList = std::vector<std::string>;
using WideList = std::vector<std::wstring>;

// Appends to `list` the full paths of the folder's contents in the walker's order: first its
// files matching `mask` (hidden, system and read-only ones included, "Thumbs.db" too), then its
// subfolders (those whose name begins with a dot are neither listed nor searched), then, when
// `recurse` is set, the contents of each subfolder in turn; names in NTFS's order within each
// pass. Folder paths carry no trailing backslash. A folder that is a link or junction back into
// one of the folders being searched is listed but not searched again. Every name is the file
// system's own (UTF-16), whatever it holds.
void FindAllFiles(WideList& list, const std::wstring& folder, const std::wstring& mask,
                  bool recurse);

// The text after the last backslash or colon.
std::wstring NamePart(const std::wstring& path);

}  // namespace archiver
