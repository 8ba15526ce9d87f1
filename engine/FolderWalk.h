// The gathering of a folder's contents, the same on Windows and on Linux: one walker with the
// rules, over the platform's lister (FolderLister.h).
//
// The rules, in the order the items come out:
//   - a folder's own items that are not folders (files, links not followed, anything else),
//     then its subfolders, then the contents of each subfolder in turn (depth first), so that a
//     folder always comes before its contents;
//   - within each of the two passes, names in the order of NameOrder.h (that of NTFS);
//   - a file named "Thumbs.db" (in this letter case; Explorer's thumbnail cache) is passed
//     over; a folder of that name is a folder like any other;
//   - a folder whose name begins with a dot is passed over (neither listed nor searched); files
//     whose names begin with a dot are gathered;
//   - a folder that is the folder walked or one of the folders between it and this one (a link
//     or junction back up the tree) is listed but not searched again;
//   - asked to stay on one file system, a folder on another is listed but not searched.
// What a front end makes of each item (a row, a warning, nothing) is its own choice.
#pragma once

#include <cstdint>
#include <string>

#include "engine/FolderLister.h"

namespace engine {

struct WalkOptions {
  bool recurse = true;         // false: the folder's own items only
  bool passOverThumbnails = true;  // false: "Thumbs.db" is an item like any other
  bool oneFileSystem = false;  // do not search a folder on another device than the walked one
  bool filesOnce = false;      // mark a file reached a second time (a hard link, two links)
};

template <typename Path>
struct WalkedItem {
  const Path& path;  // the folder walked, joined with the names down to this item
  const ListedItem<Path>& item;
  bool cycle = false;           // a folder leading back up the tree: not searched
  bool otherFileSystem = false; // on another device than the walked folder (oneFileSystem set)
  bool repeat = false;          // a file reached before in this walk (filesOnce set)
};

template <typename Path>
class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  // Anything that is not a folder. `caption` is what Folder gave for the folder holding it.
  virtual void Item(const WalkedItem<Path>& item, const std::string& caption) = 0;
  // A folder. True, with the caption its items are to get, to have its contents walked (which
  // the walker does only when it is neither a cycle nor on another file system).
  virtual bool Folder(const WalkedItem<Path>& item, const std::string& caption,
                      std::string* itsCaption) = 0;
  // A folder whose items cannot be listed, with the system's error code.
  virtual void Unreadable(const Path& folder, uint32_t error) = 0;
};

// Walks the contents of `folder` (not the folder itself) into `visitor`; `caption` is the one
// the folder's own items get from Item and Folder.
template <typename Path>
void WalkFolder(FolderLister<Path>& lister, const Path& folder, const std::string& caption,
                const WalkOptions& options, WalkVisitor<Path>& visitor);

// True for the name of a file the walker passes over: "Thumbs.db". A dropped item of that name
// is passed over too.
bool IsPassedOverName(const std::u16string& name);

}  // namespace engine
