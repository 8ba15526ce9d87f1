// What the walker (FolderWalk.h) asks of the system: the items of one folder. Each platform has
// its lister (win32/FolderLister.h, posix/FolderLister.h); the walker sees only this.
//
// `Path` is the platform's form of a path: std::wstring on Windows (UTF-16, as the wide calls
// take it), std::string on Linux (the bytes the system gives).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class ItemKind {
  File,
  Folder,
  Link,   // a symbolic link that the lister was told not to follow
  Other,  // neither a file nor a folder: a pipe, a socket, a device, a link to nowhere
  Missing,  // nothing by that name (from Inspect only)
};

// What an item is, whatever path leads to it. Not known on every system for every item.
struct ItemId {
  uint64_t device = 0;  // the volume (Windows: its serial number)
  uint64_t index = 0;   // the file's number on it
  bool known = false;
  bool operator==(const ItemId& o) const {
    return known && o.known && device == o.device && index == o.index;
  }
};

template <typename Path>
struct ListedItem {
  Path name;                  // as the system gives it
  std::u16string orderName;   // the name in UTF-16, as the order and the rules see it
  ItemKind kind = ItemKind::Other;
  ItemId id;                  // known at least for folders where the system can tell
  int64_t size = 0;           // a file's size; 0 otherwise
};

template <typename Path>
class FolderLister {
 public:
  virtual ~FolderLister() = default;
  // The items of `folder` in any order, without the folder itself and its parent. False, with
  // the system's error code, when the folder cannot be read.
  virtual bool List(const Path& folder, std::vector<ListedItem<Path>>* items,
                    uint32_t* error) = 0;
  // What `path` is, as an item of its folder would say (its name left empty).
  virtual ListedItem<Path> Inspect(const Path& path) = 0;
  // `folder` and `name` joined by the system's separator.
  virtual Path Join(const Path& folder, const Path& name) const = 0;
};

}  // namespace engine
