#include "Gathering.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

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
  Gathering(const posix::Node& skip, const GatherOptions& options, Console& console)
      : skip_(skip), options_(options), console_(console) {}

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
    std::vector<posix::Node> ancestors{node};
    Scan(path == "/" ? "" : path, caption, node.device, ancestors);
  }

  std::vector<GatheredEntry> entries;

 private:
  // What a link found at `path` becomes: the one place that decides whether a link is followed.
  // True with `node` set to what the walk goes on with; false (with the warning said) when the
  // link is left out. Anything that is not a link passes unchanged.
  bool ThroughLink(const std::string& path, const std::string& shown, posix::Node* node) {
    if (node->kind != posix::NodeKind::Link) return true;
    if (!options_.followLinks) {
      console_.Warn(shown + ": left out: a symbolic link (-L stores what links name)");
      return false;
    }
    *node = posix::Follow(path);
    if (node->kind == posix::NodeKind::Missing) {
      console_.Warn(shown + ": left out: a link to nowhere");
      return false;
    }
    return true;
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

  // `ancestors` holds the folders from the dropped one down to `folder`; `device` is the file
  // system of the dropped one.
  void Scan(const std::string& folder, const std::string& prefix, dev_t device,
            std::vector<posix::Node>& ancestors) {
    std::vector<posix::FolderItem> items;
    if (!posix::ListFolder(folder.empty() ? "/" : folder, &items)) {
      console_.Warn(folder + ": cannot be read: " + std::strerror(errno));
      return;
    }
    // Links first become what the walk goes on with, or leave the list.
    std::vector<posix::FolderItem> kept;
    kept.reserve(items.size());
    for (posix::FolderItem& item : items) {
      if (ThroughLink(folder + "/" + item.name, folder + "/" + item.name, &item.node))
        kept.push_back(std::move(item));
    }
    // The files.
    for (const posix::FolderItem& item : kept) {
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
    for (const posix::FolderItem& item : kept) {
      if (item.node.kind != posix::NodeKind::Folder || item.name[0] == '.') continue;
      const std::string source = folder + "/" + item.name;
      std::string caption;
      if (!Caption(prefix, item.name, source + "/", &caption)) continue;
      if (!Add(caption, source, true, 0)) continue;
      // Another file system's folder is listed, as tar lists a mount point, but not searched.
      if (options_.oneFileSystem && item.node.device != device) continue;
      subfolders.emplace_back(caption, &item);
    }
    // Their contents, one after the other.
    for (const auto& [caption, item] : subfolders) {
      bool cycle = false;
      for (const posix::Node& a : ancestors) cycle = cycle || SameNode(a, item->node);
      if (cycle) continue;  // a link back into the folders being searched
      ancestors.push_back(item->node);
      Scan(folder + "/" + item->name, caption, device, ancestors);
      ancestors.pop_back();
    }
  }

  const posix::Node& skip_;
  const GatherOptions options_;
  Console& console_;
  std::unordered_set<std::string> dropped_;             // the PATHs, made absolute
  std::unordered_map<std::string, bool> captions_;      // stored captions; true for a folder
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
