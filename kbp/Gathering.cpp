#include "Gathering.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "EntryNames.h"
#include "engine/FolderWalk.h"

namespace kbptool {

namespace {

const char kThumbnailCache[] = "Thumbs.db";

bool SameNode(const posix::Node& a, const posix::Node& b) {
  return a.kind != posix::NodeKind::Missing && b.kind != posix::NodeKind::Missing &&
         a.device == b.device && a.inode == b.inode;
}

bool SameNode(const engine::ItemId& a, const posix::Node& b) {
  return a.known && b.kind != posix::NodeKind::Missing &&
         a.device == static_cast<uint64_t>(b.device) && a.index == static_cast<uint64_t>(b.inode);
}

// The engine's walker gives a dropped folder's contents in archive order, links followed by the
// lister only with -L; each item becomes an entry or a warning here. The walker's captions are
// the entries' captions.
class Gathering : private engine::WalkVisitor<std::string> {
 public:
  Gathering(const posix::Node& skip, const GatherOptions& options, Console& console)
      : skip_(skip), options_(options), console_(console), lister_(options.followLinks) {}

  void AddDropped(const std::string& given) {
    const std::string path = AbsolutePath(given);
    if (!dropped_.insert(path).second) {
      console_.Warn(given + ": left out: given twice");
      return;
    }
    const size_t slash = path.find_last_of('/');
    const std::string name = path.substr(slash + 1);
    if (name == kThumbnailCache) return;
    posix::Node node = posix::Inspect(path);
    if (node.kind == posix::NodeKind::Missing) {
      console_.Warn(given + ": left out: " + std::strerror(ENOENT));
      return;
    }
    if (!ThroughLink(path, given, &node)) return;
    if (node.kind == posix::NodeKind::Other) {
      console_.Warn(given + ": left out: neither a file nor a folder");
      return;
    }
    // The root has no name: its contents get captions without a prefix.
    std::string caption;
    if (!name.empty() && !Caption("", name, given, &caption)) return;
    if (node.kind == posix::NodeKind::File) {
      if (!SameNode(node, skip_)) Add(caption, path, false, node.size);
      return;
    }
    // A dropped folder has no line, but its caption is the folder of all that it holds.
    if (!caption.empty() && !Claim(caption, given, true)) return;
    engine::WalkOptions walk;
    walk.oneFileSystem = options_.oneFileSystem;
    engine::WalkFolder<std::string>(lister_, path, caption, walk, *this);
  }

  std::vector<GatheredEntry> entries;

 private:
  // A dropped PATH that is a link: the one place besides the lister that decides whether a link
  // is followed. True with `node` set to what the gathering goes on with; false (with the
  // warning said) when the link is left out. Anything that is not a link passes unchanged.
  bool ThroughLink(const std::string& path, const std::string& shown, posix::Node* node) {
    if (node->kind != posix::NodeKind::Link) return true;
    if (!options_.followLinks) {
      LinkLeftOut(shown);
      return false;
    }
    *node = posix::Follow(path);
    if (node->kind == posix::NodeKind::Missing) {
      LinkLeftOut(shown);
      return false;
    }
    return true;
  }

  // A link the lister did not follow: not asked to, or it names nothing.
  void LinkLeftOut(const std::string& shown) {
    console_.Warn(shown + (options_.followLinks
                               ? ": left out: a link to nowhere"
                               : ": left out: a symbolic link (-L stores what links name)"));
  }

  void Item(const engine::WalkedItem<std::string>& walked, const std::string& prefix) override {
    const engine::ListedItem<std::string>& item = walked.item;
    if (item.kind == engine::ItemKind::Link) {
      LinkLeftOut(walked.path);
      return;
    }
    if (item.kind != engine::ItemKind::File) {
      console_.Warn(walked.path + ": left out: neither a file nor a folder");
      return;
    }
    std::string caption;
    if (SameNode(item.id, skip_) || !Caption(prefix, item.name, walked.path, &caption)) return;
    Add(caption, walked.path, false, item.size);
  }

  // A folder whose name has no caption, or whose caption a file has taken, is left out with
  // everything below it. Another file system's folder is listed, as tar lists a mount point,
  // but the walker does not search it (--one-file-system).
  bool Folder(const engine::WalkedItem<std::string>& walked, const std::string& prefix,
              std::string* caption) override {
    if (!Caption(prefix, walked.item.name, walked.path + "/", caption)) return false;
    return Add(*caption, walked.path, true, 0);
  }

  void Unreadable(const std::string& folder, uint32_t error) override {
    console_.Warn(folder + ": cannot be read: " + std::strerror(static_cast<int>(error)));
  }

  // The caption of `name` below `prefix`; false (with the warning said) when it has none.
  bool Caption(const std::string& prefix, const std::string& name, const std::string& shown,
               std::string* caption) {
    std::string cp949, reason;
    if (!CaptionName(name, &cp949, &reason)) {
      console_.Warn(shown + ": left out: " + reason);
      return false;
    }
    *caption = prefix.empty() ? cp949 : prefix + "\\" + cp949;
    return true;
  }

  // Takes the caption for a file or a folder; false (with the warning said) when an earlier
  // entry has it, unless both are folders. *repeated tells that case.
  bool Claim(const std::string& caption, const std::string& source, bool folder,
             bool* repeated = nullptr) {
    auto [taken, added] = captions_.emplace(caption, folder);
    if (repeated) *repeated = !added;
    if (added || (folder && taken->second)) return true;
    console_.Warn(source + ": left out: an earlier " + (taken->second ? "folder" : "file") +
                  " is stored as " + ShownPath(caption));
    return false;
  }

  // Adds the entry unless its caption is taken; false when it is left out (a folder that repeats
  // a folder is not: its line is there, and its contents are still gathered).
  bool Add(const std::string& caption, const std::string& source, bool folder, int64_t size) {
    bool repeated = false;
    if (!Claim(caption, source, folder, &repeated)) return false;
    if (!repeated) entries.push_back(GatheredEntry{caption, source, folder, size});
    return true;
  }

  const posix::Node& skip_;
  const GatherOptions options_;
  Console& console_;
  posix::FolderLister lister_;
  std::unordered_set<std::string> dropped_;         // the PATHs, made absolute
  std::unordered_map<std::string, bool> captions_;  // stored captions; true for a folder
};

}  // namespace

std::string AbsolutePath(const std::string& path) {
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    std::vector<char> cwd(4096);
    while (!::getcwd(cwd.data(), cwd.size()) && errno == ERANGE) cwd.resize(cwd.size() * 2);
    full = std::string(cwd.data()) + "/" + path;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string normal;
  for (const std::string& p : parts) normal += "/" + p;
  return normal.empty() ? "/" : normal;
}

std::vector<GatheredEntry> GatherEntries(const std::vector<std::string>& paths,
                                         const posix::Node& skip, const GatherOptions& options,
                                         Console& console) {
  Gathering gathering(skip, options, console);
  for (const std::string& path : paths) gathering.AddDropped(path);
  return std::move(gathering.entries);
}

}  // namespace kbptool
