/*
 * Lists and sorts one folder at a time, shows the visitor its non-folders and then its subfolders,
 * and only afterwards scans the subfolders the visitor accepted, each with the caption it was
 * given. The chain of ancestor ids and the set of files seen are shared by all levels of the
 * recursion.
 */
#include "engine/FolderWalk.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine/NameOrder.h"

namespace engine {

namespace {

template <typename Path>
class Walk {
 public:
  Walk(FolderLister<Path>& lister, const WalkOptions& options, WalkVisitor<Path>& visitor)
      : lister_(lister), options_(options), visitor_(visitor) {}

  void Run(const Path& folder, const std::string& caption) {
    root_ = lister_.Inspect(folder).id;
    ancestors_.push_back(root_);
    Scan(folder, caption);
  }

 private:
  struct Subfolder {
    Path path;
    // Points into the item list of the Scan call that made it, which must stay unchanged until the
    // last subfolder is scanned.
    const ListedItem<Path>* item;
    std::string caption;
  };

  void Scan(const Path& folder, const std::string& caption) {
    std::vector<ListedItem<Path>> items;
    uint32_t error = 0;
    // Ends this branch only; the caller goes on with the next subfolder.
    if (!lister_.List(folder, &items, &error)) {
      visitor_.Unreadable(folder, error);
      return;
    }
    std::sort(items.begin(), items.end(), [](const ListedItem<Path>& a, const ListedItem<Path>& b) {
      return NameBefore(a.orderName, b.orderName);
    });

    for (const ListedItem<Path>& item : items) {
      if (item.kind == ItemKind::Folder) continue;
      if (options_.passOverThumbnails && IsPassedOverName(item.orderName)) continue;
      const Path path = lister_.Join(folder, item.name);
      // Holds references to the path and the item, so a visitor that keeps either must copy it.
      WalkedItem<Path> walked{path, item};
      walked.otherFileSystem = OnOtherFileSystem(item);
      // Of two hard links to one file, the first inserts the pair and is no repeat; the second
      // finds it there and is.
      if (options_.filesOnce && item.kind == ItemKind::File && item.id.known)
        walked.repeat = !seenFiles_.insert({item.id.device, item.id.index}).second;
      visitor_.Item(walked, caption);
    }

    std::vector<Subfolder> subfolders;
    for (const ListedItem<Path>& item : items) {
      if (item.kind != ItemKind::Folder) continue;
      if (!item.orderName.empty() && item.orderName[0] == u'.') continue;
      Subfolder sub{lister_.Join(folder, item.name), &item, std::string()};
      WalkedItem<Path> walked{sub.path, item};
      // An id that is not known equals nothing, so such a folder is never taken for a cycle.
      walked.cycle = std::find(ancestors_.begin(), ancestors_.end(), item.id) != ancestors_.end();
      walked.otherFileSystem = OnOtherFileSystem(item);
      const bool wanted = visitor_.Folder(walked, caption, &sub.caption);
      if (wanted && options_.recurse && !walked.cycle && !walked.otherFileSystem)
        subfolders.push_back(std::move(sub));
    }

    // A loop of its own, so that siblings come before contents: with a and b here and c inside a,
    // the visitor gets a, b, c.
    for (const Subfolder& sub : subfolders) {
      ancestors_.push_back(sub.item->id);
      Scan(sub.path, sub.caption);
      ancestors_.pop_back();
    }
  }

  bool OnOtherFileSystem(const ListedItem<Path>& item) const {
    // Where either id is unknown, the folder counts as being on the same file system.
    return options_.oneFileSystem && root_.known && item.id.known &&
           item.id.device != root_.device;
  }

  FolderLister<Path>& lister_;
  const WalkOptions& options_;
  WalkVisitor<Path>& visitor_;
  ItemId root_;
  std::vector<ItemId> ancestors_;  // the walked folder down to the one being scanned
  std::set<std::pair<uint64_t, uint64_t>> seenFiles_;
};

}  // namespace

template <typename Path>
void WalkFolder(FolderLister<Path>& lister, const Path& folder, const std::string& caption,
                const WalkOptions& options, WalkVisitor<Path>& visitor) {
  Walk<Path>(lister, options, visitor).Run(folder, caption);
}

bool IsPassedOverName(const std::u16string& name) { return name == u"Thumbs.db"; }

// The template's body is visible only here, so each path type in use needs its instantiation.
template void WalkFolder<std::string>(FolderLister<std::string>&, const std::string&,
                                      const std::string&, const WalkOptions&,
                                      WalkVisitor<std::string>&);
template void WalkFolder<std::wstring>(FolderLister<std::wstring>&, const std::wstring&,
                                       const std::string&, const WalkOptions&,
                                       WalkVisitor<std::wstring>&);

}  // namespace engine
