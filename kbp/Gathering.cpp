#include "Gathering.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "EntryNames.h"

namespace kbptool {

namespace {

const char kThumbnailCache[] = "Thumbs.db";

bool SameNode(const posix::Node& a, const posix::Node& b) {
  return a.kind != posix::NodeKind::Missing && b.kind != posix::NodeKind::Missing &&
         a.device == b.device && a.inode == b.inode;
}

class Gathering {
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
    std::vector<posix::Node> ancestors{node};
    Scan(path == "/" ? "" : path, caption, ancestors);
  }

  std::vector<GatheredEntry> entries;

 private:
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

  // `ancestors` holds the folders from the dropped one down to `folder`.
  void Scan(const std::string& folder, const std::string& prefix,
            std::vector<posix::Node>& ancestors) {
    std::vector<posix::FolderItem> items;
    if (!posix::ListFolder(folder.empty() ? "/" : folder, &items)) {
      console_.Warn(folder + ": cannot be read: " + std::strerror(errno));
      return;
    }
    // The files.
    for (const posix::FolderItem& item : items) {
      if (item.node.kind == posix::NodeKind::Folder || item.name == kThumbnailCache) continue;
      const std::string source = folder + "/" + item.name;
      if (item.node.kind != posix::NodeKind::File) {
        console_.Warn(source + ": left out: neither a file nor a folder");
        continue;
      }
      std::string caption;
      if (SameNode(item.node, skip_) || !Caption(prefix, item.name, source, &caption)) continue;
      Add(caption, source, false, item.node.size);
    }
    // The subfolders.
    std::vector<std::pair<std::string, const posix::FolderItem*>> subfolders;
    for (const posix::FolderItem& item : items) {
      if (item.node.kind != posix::NodeKind::Folder || item.name[0] == '.') continue;
      const std::string source = folder + "/" + item.name;
      std::string caption;
      if (!Caption(prefix, item.name, source + "/", &caption)) continue;
      Add(caption, source, true, 0);
      subfolders.emplace_back(caption, &item);
    }
    // Their contents, one after the other.
    for (const auto& [caption, item] : subfolders) {
      bool cycle = false;
      for (const posix::Node& a : ancestors) cycle = cycle || SameNode(a, item->node);
      if (cycle) continue;  // a link back into the folders being searched
      ancestors.push_back(item->node);
      Scan(folder + "/" + item->name, caption, ancestors);
      ancestors.pop_back();
    }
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
