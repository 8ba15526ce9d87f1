// The walker's rules over an in-memory tree: the passes, the order, the names passed over,
// cycles, file systems, files reached twice, unreadable folders and the captions.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/FolderWalk.h"
#include "engine/NameOrder.h"

namespace engine {
namespace {

using Item = ListedItem<std::string>;

// Folders by path ('/' between names); each holds its items in the order given.
class FakeLister : public FolderLister<std::string> {
 public:
  // `id` 0 means "unknown".
  void Add(const std::string& folder, const std::string& name, ItemKind kind, uint64_t id = 0,
           uint64_t device = 1) {
    Item item;
    item.name = name;
    item.orderName = OrderName(name);
    item.kind = kind;
    // The third member says whether the identity is known. Items with the same nonzero id and the
    // same device count as one and the same, which the cycle and repeat tests use.
    item.id = {device, id, id != 0};
    tree_[folder].push_back(item);
    // The new folder gets its own empty list under the path Join makes, so a later Add for its
    // items must spell the folder the same way, as in "R/alpha".
    if (kind == ItemKind::Folder) tree_[Join(folder, name)];
  }
  void Unreadable(const std::string& folder) { unreadable_.push_back(folder); }

  bool List(const std::string& folder, std::vector<Item>* items, uint32_t* error) override {
    for (const std::string& u : unreadable_)
      if (u == folder) {
        *error = 13;
        return false;
      }
    *items = tree_[folder];
    return true;
  }
  // The path is ignored: whatever is inspected is a folder with id 1 on device 1. A test that adds
  // a folder with id 1 on the default device therefore means the walked folder itself.
  Item Inspect(const std::string&) override {
    Item root;
    root.kind = ItemKind::Folder;
    root.id = {1, 1, true};
    return root;
  }
  std::string Join(const std::string& folder, const std::string& name) const override {
    return folder + "/" + name;
  }

 private:
  std::map<std::string, std::vector<Item>> tree_;
  std::vector<std::string> unreadable_;
};

// Every item as one line: "F path", "D path", "L path", "O path", "? folder" (unreadable), with
// the marks the walker set.
class Recorder : public WalkVisitor<std::string> {
 public:
  // Gets all that is not a folder; a kind other than File and Link is written as "O ".
  void Item(const WalkedItem<std::string>& w, const std::string& caption) override {
    const char* kind = w.item.kind == ItemKind::File ? "F " : w.item.kind == ItemKind::Link ? "L " : "O ";
    lines.push_back(kind + w.path + Marks(w) + Caption(caption));
  }
  // The line is recorded before the answer is given, so a declined folder still appears in the
  // list and only its contents are left out. The caption handed back through the pointer is the
  // one the folder's own items are given.
  bool Folder(const WalkedItem<std::string>& w, const std::string& caption,
              std::string* its) override {
    lines.push_back("D " + w.path + Marks(w) + Caption(caption));
    *its = caption + "\\" + w.item.name;
    return declined.count(w.path) == 0;
  }
  void Unreadable(const std::string& folder, uint32_t error) override {
    lines.push_back("? " + folder + " " + std::to_string(error));
  }

  std::vector<std::string> lines;
  std::set<std::string> declined;
  bool showCaptions = false;

 private:
  static std::string Marks(const WalkedItem<std::string>& w) {
    return std::string(w.cycle ? " cycle" : "") + (w.otherFileSystem ? " other-fs" : "") +
           (w.repeat ? " repeat" : "");
  }
  std::string Caption(const std::string& c) const { return showCaptions ? " <" + c + ">" : ""; }
};

// Takes the recorder as an rvalue so that a test can pass one it has prepared or leave the default
// temporary. The walk starts with "R" as both path and caption, which is why every expected path
// begins with R.
std::vector<std::string> Walk(FakeLister& lister, const WalkOptions& options = WalkOptions(),
                              Recorder&& recorder = Recorder()) {
  WalkFolder<std::string>(lister, "R", "R", options, recorder);
  return recorder.lines;
}

// Within a folder all files come before all folders, and every folder is reported before the first
// of them is searched. So "R/Zeta" is listed ahead of "R/alpha/y", and y comes before the folder X
// although X sorts first by name.
TEST(FolderWalk, FilesThenFoldersDepthFirstInNtfsOrder) {
  FakeLister l;
  // Given in an order the walker must not keep.
  l.Add("R", "Zeta", ItemKind::Folder, 10);
  l.Add("R", "b.txt", ItemKind::File);
  l.Add("R", "_under", ItemKind::File);
  l.Add("R", "A.TXT", ItemKind::File);
  l.Add("R", "\xea\xb0\x80.txt", ItemKind::File);  // 가.txt
  l.Add("R", "alpha", ItemKind::Folder, 11);
  l.Add("R", ".dotfile", ItemKind::File);
  l.Add("R", "fifo", ItemKind::Other);
  l.Add("R/alpha", "y", ItemKind::File);
  l.Add("R/alpha", "X", ItemKind::Folder, 12);
  l.Add("R/alpha/X", "deep", ItemKind::File);
  l.Add("R/Zeta", "z", ItemKind::File);
  // The files follow their upper-cased code units: '.' is 46, 'A' 65, 'B' 66, 'F' 70, '_' 95 and
  // the Hangul syllable 0xAC00. The fifo takes its place among the files by name.
  EXPECT_EQ(Walk(l), (std::vector<std::string>{
                         "F R/.dotfile", "F R/A.TXT", "F R/b.txt", "O R/fifo", "F R/_under",
                         "F R/\xea\xb0\x80.txt",     // files of R, Hangul after Latin
                         "D R/alpha", "D R/Zeta",    // then its folders
                         "F R/alpha/y", "D R/alpha/X", "F R/alpha/X/deep",  // alpha's before Zeta's
                         "F R/Zeta/z"}));
}

// The thumbnail name is matched exactly and only for files. A leading dot matters only for
// folders: .git is left out with its contents, while the file .dotfile in the test above is
// listed.
TEST(FolderWalk, ThumbnailFilesAndDotFoldersArePassedOver) {
  FakeLister l;
  l.Add("R", "Thumbs.db", ItemKind::File);
  l.Add("R", "THUMBS.DB", ItemKind::File);  // another letter case is another file
  l.Add("R", ".git", ItemKind::Folder, 10);
  l.Add("R/.git", "config", ItemKind::File);
  l.Add("R", "sub", ItemKind::Folder, 11);
  l.Add("R/sub", "Thumbs.db", ItemKind::Folder, 12);  // a folder of that name is a folder
  l.Add("R/sub/Thumbs.db", "x", ItemKind::File);
  EXPECT_EQ(Walk(l), (std::vector<std::string>{"F R/THUMBS.DB", "D R/sub", "D R/sub/Thumbs.db",
                                               "F R/sub/Thumbs.db/x"}));

  WalkOptions keep;
  // This switches off the thumbnail rule alone, so .git stays out. THUMBS.DB comes before
  // Thumbs.db because they are equal without case and 'H' (72) is below 'h' (104).
  keep.passOverThumbnails = false;
  EXPECT_EQ(Walk(l, keep), (std::vector<std::string>{"F R/THUMBS.DB", "F R/Thumbs.db", "D R/sub",
                                                     "D R/sub/Thumbs.db", "F R/sub/Thumbs.db/x"}));
}

// A folder is a cycle when its identity is that of a folder on the way down to it, not when it was
// merely seen before. Under R/b the way is 1, 20, so id 10 is searched again; one level deeper it
// is 1, 20, 10, and both 20 and 10 are cycles.
TEST(FolderWalk, ALinkBackUpIsListedButNotSearched) {
  FakeLister l;
  l.Add("R", "a", ItemKind::Folder, 10);
  l.Add("R/a", "f", ItemKind::File);
  l.Add("R/a", "up", ItemKind::Folder, 10);   // a itself
  l.Add("R/a", "root", ItemKind::Folder, 1);  // the walked folder
  l.Add("R", "b", ItemKind::Folder, 20);
  l.Add("R/b", "same-as-a", ItemKind::Folder, 10);  // a again, but not above b: searched
  // The lister keeps items by path and not by identity, so the second way into id 10 needs its own
  // items here.
  l.Add("R/b/same-as-a", "back-to-b", ItemKind::Folder, 20);
  l.Add("R/b/same-as-a", "up", ItemKind::Folder, 10);
  l.Add("R", "unknown", ItemKind::Folder, 0);  // no identity: searched, never a cycle
  l.Add("R/unknown", "u", ItemKind::File);
  EXPECT_EQ(Walk(l), (std::vector<std::string>{
                         "D R/a", "D R/b", "D R/unknown",
                         "F R/a/f", "D R/a/root cycle", "D R/a/up cycle",
                         "D R/b/same-as-a", "D R/b/same-as-a/back-to-b cycle",
                         "D R/b/same-as-a/up cycle",
                         "F R/unknown/u"}));
}

TEST(FolderWalk, OptionsAndRefusals) {
  FakeLister l;
  l.Add("R", "f", ItemKind::File, 5);
  l.Add("R", "hardlink-of-f", ItemKind::File, 5);
  // The walked folder is on device 1, so device 2 makes this another file system. By default it is
  // searched like any other folder and carries no mark.
  l.Add("R", "mounted", ItemKind::Folder, 7, /*device=*/2);
  l.Add("R/mounted", "m", ItemKind::File, 8, 2);
  l.Add("R", "locked", ItemKind::Folder, 9);
  l.Unreadable("R/locked");
  l.Add("R", "declined", ItemKind::Folder, 11);
  l.Add("R/declined", "d", ItemKind::File);
  l.Add("R", "link", ItemKind::Link);

  Recorder declining;
  declining.declined.insert("R/declined");
  // The locked folder gives two lines: one as an item of R, and one with the error when its own
  // listing fails, after the folders of R have all been reported.
  EXPECT_EQ(Walk(l, WalkOptions(), std::move(declining)),
            (std::vector<std::string>{"F R/f", "F R/hardlink-of-f", "L R/link", "D R/declined",
                                      "D R/locked", "D R/mounted", "? R/locked 13",
                                      "F R/mounted/m"}));

  WalkOptions strict;
  strict.oneFileSystem = true;
  strict.filesOnce = true;
  // The first of two files with one identity, in walking order, stays unmarked and the later one
  // is marked as a repeat. The mounted folder is listed but not searched. This recorder declines
  // nothing, so R/declined/d appears.
  EXPECT_EQ(Walk(l, strict),
            (std::vector<std::string>{"F R/f", "F R/hardlink-of-f repeat", "L R/link",
                                      "D R/declined", "D R/locked", "D R/mounted other-fs",
                                      "F R/declined/d", "? R/locked 13"}));

  WalkOptions flat;
  flat.recurse = false;
  // No folder below R is opened, so the locked one gives no error line.
  EXPECT_EQ(Walk(l, flat), (std::vector<std::string>{"F R/f", "F R/hardlink-of-f", "L R/link",
                                                     "D R/declined", "D R/locked",
                                                     "D R/mounted"}));
}

// An item is shown with the caption of the folder that holds it, not with its own: folder b gets
// R\a, and only its file f gets R\a\b.
TEST(FolderWalk, EachFolderGivesItsCaptionToItsItems) {
  FakeLister l;
  l.Add("R", "a", ItemKind::Folder, 10);
  l.Add("R/a", "b", ItemKind::Folder, 11);
  l.Add("R/a/b", "f", ItemKind::File);
  l.Add("R", "g", ItemKind::File);
  Recorder r;
  r.showCaptions = true;
  EXPECT_EQ(Walk(l, WalkOptions(), std::move(r)),
            (std::vector<std::string>{"F R/g <R>", "D R/a <R>", "D R/a/b <R\\a>",
                                      "F R/a/b/f <R\\a\\b>"}));
}

}  // namespace
}  // namespace engine
