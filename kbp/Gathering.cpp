#include "Gathering.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// The walker gives a dropped folder's contents in archive order; each becomes an entry or a
// warning here. The walker's captions are the entries' captions.
class Gathering : private engine::WalkVisitor<std::string> {
 public:
  Gathering(const posix::Node& skip, Console& console) : skip_(skip), console_(console) {}

  void AddDropped(const std::string& given) {
    const std::string path = AbsolutePath(given);
    const size_t slash = path.find_last_of('/');
    const std::string name = path.substr(slash + 1);
    if (name == kThumbnailCache) return;
    const posix::Node node = posix::Inspect(path);
    if (node.kind == posix::NodeKind::Missing) {
      console_.Warn(given + ": left out: " + std::strerror(ENOENT));
      return;
    }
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
    posix::FolderLister lister;
    engine::WalkFolder<std::string>(lister, path, caption, engine::WalkOptions(), *this);
  }

  std::vector<GatheredEntry> entries;

 private:
  void Item(const engine::WalkedItem<std::string>& walked, const std::string& prefix) override {
    const engine::ListedItem<std::string>& item = walked.item;
    if (item.kind != engine::ItemKind::File) {
      console_.Warn(walked.path + ": left out: neither a file nor a folder");
      return;
    }
    std::string caption;
    if (SameNode(item.id, skip_) || !Caption(prefix, item.name, walked.path, &caption)) return;
    Add(caption, walked.path, false, item.size);
  }

  // A folder whose name has no caption is left out with everything below it.
  bool Folder(const engine::WalkedItem<std::string>& walked, const std::string& prefix,
              std::string* caption) override {
    if (!Caption(prefix, walked.item.name, walked.path + "/", caption)) return false;
    Add(*caption, walked.path, true, 0);
    return true;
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

  void Add(const std::string& caption, const std::string& source, bool folder, int64_t size) {
    entries.push_back(GatheredEntry{caption, source, folder, size});
  }

  const posix::Node& skip_;
  Console& console_;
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
                                         const posix::Node& skip, Console& console) {
  Gathering gathering(skip, console);
  for (const std::string& path : paths) gathering.AddDropped(path);
  return std::move(gathering.entries);
}

}  // namespace kbptool
