/*
 * Flattens a folder walk into a plain list of full paths. The lister carries the mask, the walker
 * sets the order, and a visitor appends files and folders alike to the caller's list. NamePart
 * then cuts the bare name out of such a path.
 */
#include "archiver/entries/FindAllFiles.h"

#include "engine/FolderWalk.h"
#include "win32/FolderLister.h"
#include "win32/Paths.h"

namespace archiver {

namespace {

class PathCollector : public engine::WalkVisitor<std::wstring> {
 public:
  explicit PathCollector(WideList& list) : list_(list) {}
  void Item(const engine::WalkedItem<std::wstring>& item, const std::string&) override {
    list_.push_back(item.path);
  }
  bool Folder(const engine::WalkedItem<std::wstring>& item, const std::string&,
              std::string*) override {
    list_.push_back(item.path);
    return true;
  }
  void Unreadable(const std::wstring&, uint32_t) override {}  // a folder that lists nothing

 private:
  WideList& list_;
};

}  // namespace

void FindAllFiles(WideList& list, const std::wstring& folder, const std::wstring& mask,
                  bool recurse) {
  win::FolderLister lister(mask);
  engine::WalkOptions options;
  options.recurse = recurse;
  options.passOverThumbnails = false;
  // The collector holds a reference to the caller's list, so paths already there stay in front.
  PathCollector collector(list);
  engine::WalkFolder<std::wstring>(lister, folder, std::string(), options, collector);
}

// For "C:\a\b.txt" the folder part is 5 characters long, which leaves "b.txt".
std::wstring NamePart(const std::wstring& path) {
  return path.substr(win::FolderPartLength(path.c_str()));
}

}  // namespace archiver
