// The walker over the Linux lister in a scratch folder: real names in the one order, links
// followed or not, a link back up, a pipe, a link to nowhere (a link either way) and a hard link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/FolderWalk.h"
#include "posix/FolderLister.h"

namespace engine {
namespace {

class ScratchFolder {
 public:
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer, and
  // pattern holds the real path afterwards. On failure path_ stays empty, which the test asserts
  // against before it makes anything.
  ScratchFolder() {
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                          "/engine-walk-XXXXXX";
    path_ = ::mkdtemp(&pattern[0]) ? pattern : "";
  }
  ~ScratchFolder() {
    // Skipped when no folder was made. The quotes keep a TMPDIR with spaces in one shell argument.
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Paths relative to the walked folder, a letter for the kind and the walker's marks.
class Lines : public WalkVisitor<std::string> {
 public:
  explicit Lines(std::string root) : root_(std::move(root)) {}
  void Item(const WalkedItem<std::string>& w, const std::string&) override {
    const char* kind = w.item.kind == ItemKind::File ? "F " : w.item.kind == ItemKind::Link ? "L " : "O ";
    lines.push_back(kind + Relative(w.path) + (w.repeat ? " repeat" : ""));
  }
  // Returns true even for a folder marked as a cycle; the expected lists show that nothing below
  // such a folder is reported.
  bool Folder(const WalkedItem<std::string>& w, const std::string&, std::string*) override {
    lines.push_back("D " + Relative(w.path) + (w.cycle ? " cycle" : ""));
    return true;
  }
  void Unreadable(const std::string& folder, uint32_t) override {
    lines.push_back("? " + Relative(folder));
  }
  std::vector<std::string> lines;

 private:
  // The extra 1 drops the slash after the root, so "/t/R/sub/f" under "/t/R" becomes "sub/f". The
  // path must lie below the root: for the root itself substr would throw.
  std::string Relative(const std::string& p) const { return p.substr(root_.size() + 1); }
  std::string root_;
};

void Write(const std::string& path) { std::ofstream(path) << "x"; }

TEST(PosixLister, WalksARealFolderWithLinksFollowedOrNot) {
  ScratchFolder s;
  ASSERT_FALSE(s.path().empty());
  const std::string r = s.path() + "/R";
  ASSERT_EQ(::mkdir(r.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((r + "/sub").c_str(), 0755), 0);
  for (const char* f : {"b", "A", "_x", "\xed\x95\x9c.txt", "sub/f"}) Write(r + "/" + f);
  // A second name for the file "b". With filesOnce, "b" is met first and stays plain, while "hard"
  // carries the repeat mark.
  ASSERT_EQ(::link((r + "/b").c_str(), (r + "/hard").c_str()), 0);
  // The target is read from the folder that holds the link, so "sub/up" leads back to R, the
  // folder being walked.
  ASSERT_EQ(::symlink("..", (r + "/sub/up").c_str()), 0);
  ASSERT_EQ(::symlink("missing", (r + "/nowhere").c_str()), 0);
  ASSERT_EQ(::mkfifo((r + "/pipe").c_str(), 0600), 0);

  posix::FolderLister following;
  WalkOptions once;
  once.filesOnce = true;
  Lines followed(r);
  WalkFolder<std::string>(following, r, "", once, followed);
  // A folder's files come before its subfolders, letters sort without regard to case, and "_x"
  // follows them. "nowhere" stays a link even when links are followed, having no target to take a
  // kind from.
  EXPECT_EQ(followed.lines, (std::vector<std::string>{
                                "F A", "F b", "F hard repeat", "L nowhere", "O pipe", "F _x",
                                "F \xed\x95\x9c.txt", "D sub", "F sub/f", "D sub/up cycle"}));

  posix::FolderLister notFollowing(/*followLinks=*/false);
  Lines kept(r);
  WalkFolder<std::string>(notFollowing, r, "", WalkOptions(), kept);
  // Now "sub/up" is an item of its own instead of a folder with a cycle, and "hard" has no repeat
  // mark because the default options leave filesOnce unset.
  EXPECT_EQ(kept.lines, (std::vector<std::string>{"F A", "F b", "F hard", "L nowhere", "O pipe",
                                                  "F _x", "F \xed\x95\x9c.txt", "D sub",
                                                  "F sub/f", "L sub/up"}));

  // The root here is the scratch folder, not R, so that Relative cuts the missing path to "gone".
  // The walk reports the folder through Unreadable and ends.
  Lines missing(s.path());
  WalkFolder<std::string>(following, s.path() + "/gone", "", WalkOptions(), missing);
  EXPECT_EQ(missing.lines, (std::vector<std::string>{"? gone"}));
}

}  // namespace
}  // namespace engine
