#include "Gathering.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "EntryNames.h"
#include "archive/SubstituteNames.h"
#include "engine/FolderWalk.h"
#include "posix/Cp949.h"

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

// Whether one character has an exact code page 949 form.
bool HasCp949Form(char32_t c) {
  std::u16string one;
  if (c < 0x10000) {
    one.push_back(static_cast<char16_t>(c));
  } else {
    one.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    one.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  }
  std::string cp949;
  return posix::Utf8ToCp949(kbp::Utf16ToUtf8(one), &cp949);
}

std::string Joined(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& n : names) path += (path.empty() ? "" : "/") + n;
  return path;
}

// The real path's names below one another; the walker's captions are these names joined by
// '/' (which no name holds), the entries' index paths being made only once all are gathered.
std::vector<std::string> Split(const std::string& joined) {
  std::vector<std::string> names;
  if (joined.empty()) return names;
  size_t start = 0;
  for (;;) {
    const size_t end = joined.find('/', start);
    names.push_back(joined.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return names;
    start = end + 1;
  }
}

// The engine's walker gives a dropped folder's contents in archive order, links followed by the
// lister only with -L; each item becomes an entry or a warning here.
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
    // The root has no name: its contents get captions without a prefix.
    std::vector<std::string> names;
    if (!name.empty() && !Named({}, name, given, &names)) return;
    const LinkWay way = ThroughLink(path, given, &node);
    if (way == LinkWay::LeftOut) return;
    if (way == LinkWay::AsLink) {
      AddLink(names, path, given);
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
    // A dropped folder has no line, but its path is the folder of all that it holds.
    if (!names.empty() && !Claim(names, given, true)) return;
    engine::WalkOptions walk;
    walk.oneFileSystem = options_.oneFileSystem;
    engine::WalkFolder<std::string>(lister_, path, Joined(names), walk, *this);
  }

  std::vector<GatheredEntry> entries;

 private:
  enum class LinkWay { Walk, AsLink, LeftOut };

  // What a link found at `path` becomes: the one place that decides whether a link is followed.
  // Walk, with `node` set to what the walk goes on with (anything that is not a link passes
  // unchanged); AsLink without -L; LeftOut (with the warning said) for a link -L cannot follow.
  LinkWay ThroughLink(const std::string& path, const std::string& shown, posix::Node* node) {
    if (node->kind != posix::NodeKind::Link) return LinkWay::Walk;
    if (!options_.followLinks) return LinkWay::AsLink;
    *node = posix::Follow(path);
    if (node->kind == posix::NodeKind::Missing) {
      console_.Warn(shown + ": left out: a link to nowhere");
      return LinkWay::LeftOut;
    }
    return LinkWay::Walk;
  }

  // The names of `name` below `prefix`; false when an exclusion leaves it out, or (with the
  // warning said) when it cannot be stored.
  bool Named(const std::vector<std::string>& prefix, const std::string& name,
             const std::string& shown, std::vector<std::string>* names) {
    if (!options_.exclude.empty()) {
      const std::string above = Joined(prefix);
      if (options_.exclude.LeavesOut(above.empty() ? name : above + "/" + name)) return false;
    }
    std::u16string wide;
    if (!posix::Utf8ToUtf16(name, &wide)) {
      console_.Warn(shown + ": left out: the name is not UTF-8 text");
      return false;
    }
    *names = prefix;
    names->push_back(name);
    return true;
  }

  // Takes the path for a file or a folder; false (with the warning said) when an earlier entry
  // has it, unless both are folders. *repeated tells that case.
  bool Claim(const std::vector<std::string>& names, const std::string& source, bool folder,
             bool* repeated = nullptr) {
    const std::string path = Joined(names);
    auto [taken, added] = paths_.emplace(path, folder);
    if (repeated) *repeated = !added;
    if (added || (folder && taken->second)) return true;
    console_.Warn(source + ": left out: an earlier " + (taken->second ? "folder" : "file") +
                  " is stored as " + path);
    return false;
  }

  // Adds the entry unless its path is taken; false when it is left out (a folder that repeats
  // a folder is not: its line is there, and its contents are still gathered).
  bool Add(const std::vector<std::string>& names, const std::string& source, bool folder,
           int64_t size) {
    bool repeated = false;
    if (!Claim(names, source, folder, &repeated)) return false;
    if (repeated) return true;
    GatheredEntry entry;
    entry.names = names;
    entry.source = source;
    entry.folder = folder;
    entry.size = size;
    // The time and mode the entry keeps: with -L those of what a link names. A file that has
    // gone meanwhile is found so when its turn comes (and left out then); until then it has
    // no stamp.
    entry.stamped = posix::ReadStamp(source, &entry.stamp, options_.followLinks);
    entries.push_back(std::move(entry));
    return true;
  }

  // A link stored as a link: its target is its content, its own time is kept.
  void AddLink(const std::vector<std::string>& names, const std::string& source,
               const std::string& shown) {
    if (!Claim(names, shown, false)) return;
    GatheredEntry entry;
    entry.names = names;
    entry.source = source;
    entry.link = true;
    if (!posix::ReadLinkTarget(source, &entry.linkTarget)) {
      console_.Warn(shown + ": left out: " + std::strerror(errno));
      return;
    }
    entry.stamped = posix::ReadStamp(source, &entry.stamp);
    entry.size = static_cast<int64_t>(entry.linkTarget.size());
    entries.push_back(std::move(entry));
  }

  // Without -L the lister gives every link as a link, stored as one; with -L only a link that
  // names nothing, which is left out.
  void Item(const engine::WalkedItem<std::string>& walked, const std::string& prefix) override {
    const engine::ListedItem<std::string>& item = walked.item;
    std::vector<std::string> names;
    if (item.kind == engine::ItemKind::Link) {
      if (options_.followLinks)
        console_.Warn(walked.path + ": left out: a link to nowhere");
      else if (Named(Split(prefix), item.name, walked.path, &names))
        AddLink(names, walked.path, walked.path);
      return;
    }
    if (item.kind != engine::ItemKind::File) {
      console_.Warn(walked.path + ": left out: neither a file nor a folder");
      return;
    }
    if (SameNode(item.id, skip_) || !Named(Split(prefix), item.name, walked.path, &names)) return;
    Add(names, walked.path, false, item.size);
  }

  // A folder whose name cannot be stored, or whose path a file has taken, is left out with
  // everything below it. Another file system's folder is listed, as tar lists a mount point,
  // but the walker does not search it (--one-file-system).
  bool Folder(const engine::WalkedItem<std::string>& walked, const std::string& prefix,
              std::string* caption) override {
    std::vector<std::string> names;
    if (!Named(Split(prefix), walked.item.name, walked.path + "/", &names)) return false;
    if (!Add(names, walked.path, true, 0)) return false;
    *caption = Joined(names);
    return true;
  }

  void Unreadable(const std::string& folder, uint32_t error) override {
    console_.Warn(folder + ": cannot be read: " + std::strerror(static_cast<int>(error)));
  }

  const posix::Node& skip_;
  const GatherOptions options_;
  Console& console_;
  posix::FolderLister lister_;
  std::unordered_set<std::string> dropped_;       // the PATHs, made absolute
  std::unordered_map<std::string, bool> paths_;   // stored real paths; true for a folder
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
                                         const posix::Node& skip, const GatherOptions& options,
                                         Console& console) {
  Gathering gathering(skip, options, console);
  for (const std::string& path : paths) gathering.AddDropped(path);
  AssignCaptions(&gathering.entries, console);
  return std::move(gathering.entries);
}

std::string RealNameRecord(const GatheredEntry& entry) {
  const std::string real = Joined(entry.names);
  std::string index;
  posix::Cp949ToUtf8(entry.caption, &index);
  for (char& c : index)
    if (c == '\\') c = '/';
  return real == index ? std::string() : real;
}

}  // namespace kbptool
