#include "Gathering.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "EntryNames.h"
#include "archive/SubstituteNames.h"
#include "posix/Cp949.h"

namespace kbptool {

namespace {

const char kThumbnailCache[] = "Thumbs.db";

bool SameNode(const posix::Node& a, const posix::Node& b) {
  return a.kind != posix::NodeKind::Missing && b.kind != posix::NodeKind::Missing &&
         a.device == b.device && a.inode == b.inode;
}

// Whether one character has an exact code page 949 form.
bool HasCp949Form(char32_t c) {
  std::string utf8 = kbp::Utf16ToUtf8(c < 0x10000 ? std::u16string(1, char16_t(c))
                                                   : std::u16string{char16_t(0xD800 + ((c - 0x10000) >> 10)),
                                                                    char16_t(0xDC00 + ((c - 0x10000) & 0x3FF))});
  std::string cp949;
  return posix::Utf8ToCp949(utf8, &cp949);
}

class Gathering {
 public:
  Gathering(const posix::Node& skip, bool followLinks, Console& console)
      : skip_(skip), followLinks_(followLinks), console_(console) {}

  void AddDropped(const std::string& given) {
    const std::string path = AbsolutePath(given);
    const size_t slash = path.find_last_of('/');
    const std::string name = path.substr(slash + 1);
    if (name == kThumbnailCache) return;
    const posix::Node node = posix::Inspect(path);
    std::vector<std::string> names;
    // The root has no name: its contents get captions without a prefix.
    if (!name.empty() && !Named({}, name, given, &names)) return;
    if (node.link && !followLinks_) {
      AddLink(names, path, given);
      return;
    }
    if (node.kind == posix::NodeKind::Missing) {
      console_.Warn(given + ": left out: " + std::strerror(ENOENT));
      return;
    }
    if (node.kind == posix::NodeKind::Other) {
      console_.Warn(given + ": left out: neither a file nor a folder");
      return;
    }
    if (node.kind == posix::NodeKind::File) {
      if (!SameNode(node, skip_)) Add(names, path, false, node.size);
      return;
    }
    std::vector<posix::Node> ancestors{node};
    Scan(path == "/" ? "" : path, names, ancestors);
  }

  std::vector<GatheredEntry> entries;

 private:
  // The names of `name` below `prefix`; false (with the warning said) when it cannot be stored.
  bool Named(const std::vector<std::string>& prefix, const std::string& name,
             const std::string& shown, std::vector<std::string>* names) {
    std::u16string wide;
    if (!posix::Utf8ToUtf16(name, &wide)) {
      console_.Warn(shown + ": left out: the name is not UTF-8 text");
      return false;
    }
    *names = prefix;
    names->push_back(name);
    return true;
  }

  void Add(const std::vector<std::string>& names, const std::string& source, bool folder,
           int64_t size) {
    GatheredEntry entry;
    entry.names = names;
    entry.source = source;
    entry.folder = folder;
    entry.size = size;
    if (!ReadStampOf(source, &entry.stamp)) return;
    entries.push_back(std::move(entry));
  }

  void AddLink(const std::vector<std::string>& names, const std::string& source,
               const std::string& shown) {
    GatheredEntry entry;
    entry.names = names;
    entry.source = source;
    entry.link = true;
    if (!posix::ReadLinkTarget(source, &entry.linkTarget) || !ReadStampOf(source, &entry.stamp)) {
      console_.Warn(shown + ": left out: " + std::strerror(errno));
      return;
    }
    entry.size = static_cast<int64_t>(entry.linkTarget.size());
    entries.push_back(std::move(entry));
  }

  // The time and mode the entry keeps: the link's own, or with -L the target's.
  bool ReadStampOf(const std::string& source, posix::Stamp* stamp) {
    if (posix::ReadStamp(source, stamp, followLinks_)) return true;
    console_.Warn(source + ": left out: " + std::strerror(errno));
    return false;
  }

  // `ancestors` holds the folders from the dropped one down to `folder`.
  void Scan(const std::string& folder, const std::vector<std::string>& prefix,
            std::vector<posix::Node>& ancestors) {
    std::vector<posix::FolderItem> items;
    if (!posix::ListFolder(folder.empty() ? "/" : folder, &items)) {
      console_.Warn(folder + ": cannot be read: " + std::strerror(errno));
      return;
    }
    auto storedAsLink = [&](const posix::FolderItem& item) {
      return item.node.link && !followLinks_;
    };
    // The files, and the links kept as links.
    for (const posix::FolderItem& item : items) {
      if (item.name == kThumbnailCache) continue;
      if (item.node.kind == posix::NodeKind::Folder && !storedAsLink(item)) continue;
      const std::string source = folder + "/" + item.name;
      std::vector<std::string> names;
      if (storedAsLink(item)) {
        if (Named(prefix, item.name, source, &names)) AddLink(names, source, source);
        continue;
      }
      if (item.node.kind != posix::NodeKind::File) {
        console_.Warn(source + ": left out: neither a file nor a folder");
        continue;
      }
      if (SameNode(item.node, skip_) || !Named(prefix, item.name, source, &names)) continue;
      Add(names, source, false, item.node.size);
    }
    // The subfolders.
    std::vector<std::pair<std::vector<std::string>, const posix::FolderItem*>> subfolders;
    for (const posix::FolderItem& item : items) {
      if (item.node.kind != posix::NodeKind::Folder || storedAsLink(item) || item.name[0] == '.')
        continue;
      const std::string source = folder + "/" + item.name;
      std::vector<std::string> names;
      if (!Named(prefix, item.name, source + "/", &names)) continue;
      Add(names, source, true, 0);
      subfolders.emplace_back(names, &item);
    }
    // Their contents, one after the other.
    for (const auto& [names, item] : subfolders) {
      bool cycle = false;
      for (const posix::Node& a : ancestors) cycle = cycle || SameNode(a, item->node);
      if (cycle) continue;  // a link back into the folders being searched
      ancestors.push_back(item->node);
      Scan(folder + "/" + item->name, names, ancestors);
      ancestors.pop_back();
    }
  }

  const posix::Node& skip_;
  bool followLinks_;
  Console& console_;
};

// The index path of every entry: the real names where the index can hold them, substitutes
// where not. An entry whose index path cannot be written in code page 949 (none is known) is
// left out with a warning.
void AssignCaptions(std::vector<GatheredEntry>* entries, Console& console) {
  kbp::IndexNames index(kbp::NameSource::Posix, HasCp949Form);
  std::vector<std::vector<std::u16string>> wide(entries->size());
  for (size_t i = 0; i < entries->size(); ++i) {
    for (const std::string& name : (*entries)[i].names) {
      wide[i].emplace_back();
      posix::Utf8ToUtf16(name, &wide[i].back());
    }
    index.Add(wide[i]);
  }
  std::vector<GatheredEntry> kept;
  kept.reserve(entries->size());
  for (size_t i = 0; i < entries->size(); ++i) {
    GatheredEntry& entry = (*entries)[i];
    if (!posix::Utf8ToCp949(kbp::Utf16ToUtf8(index.IndexPath(wide[i])), &entry.caption)) {
      console.Warn(entry.source + ": left out: no index name can be made for it");
      continue;
    }
    kept.push_back(std::move(entry));
  }
  *entries = std::move(kept);
}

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
                                         const posix::Node& skip, bool followLinks,
                                         Console& console) {
  Gathering gathering(skip, followLinks, console);
  for (const std::string& path : paths) gathering.AddDropped(path);
  AssignCaptions(&gathering.entries, console);
  return std::move(gathering.entries);
}

std::string RealNameRecord(const GatheredEntry& entry) {
  std::string real, index;
  for (const std::string& name : entry.names) real += (real.empty() ? "" : "/") + name;
  posix::Cp949ToUtf8(entry.caption, &index);
  for (char& c : index)
    if (c == '\\') c = '/';
  return real == index ? std::string() : real;
}

}  // namespace kbptool
