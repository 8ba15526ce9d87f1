// What `kbp a` stores, gathered as the archiver gathers a drop: each PATH is a dropped item,
// and captions are relative to the folder that holds it. A dropped file is one entry; a dropped
// folder gets no entry of its own, and its contents follow in archive order: a folder's files,
// then its subfolders, then each subfolder's contents in turn, names in NTFS's order within each
// pass (engine/FolderWalk.h, engine/NameOrder.h). A file "Thumbs.db" is passed over, and so is
// every folder whose name begins with a dot (neither listed nor searched).
//
// A symbolic link (a PATH that is one, or one met in the walk) is stored as a link, as tar
// stores it: its target is the entry's content (the small file older readers write) and the
// extension block says it is a link. With `followLinks` (-L) links stand for what they name
// instead, and a link back into a folder being searched is listed but not searched again. With
// `oneFileSystem` a folder on another file system than its PATH's is listed but not searched.
//
// Each real path is stored once: a PATH given again, and a file or folder whose path an earlier
// one has (reached through another PATH), is named in a warning and left out, except a folder
// that repeats a folder (its line is there already; its contents are gathered).
//
// A name with no exact code page 949 form, or one that Windows cannot hold, is stored under a
// substitute (archive/SubstituteNames.h), its real name in the extension block. A name that is
// not UTF-8 text is left out with a warning (unless an exclusion leaves it out first), a folder with everything below it; so is anything
// that is neither a file, a folder nor a link, and a PATH that names nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Console.h"
#include "Exclusions.h"
#include "posix/FileStamp.h"
#include "posix/FolderLister.h"

namespace kbptool {

struct GatheredEntry {
  std::string caption;  // the index path: code page 949, '\' between components
  std::string source;   // the path on disk
  bool folder = false;
  int64_t size = 0;  // at gathering time; the file's size when it is read counts
  std::vector<std::string> names;  // the real path's names, UTF-8
  posix::Stamp stamp;              // time and mode (of the link itself for a link)
  bool stamped = false;            // the stamp could be read
  bool link = false;               // stored as a link: linkTarget is its content
  std::string linkTarget;
};

struct GatherOptions {
  bool followLinks = false;    // -L
  bool oneFileSystem = false;  // --one-file-system
  // --exclude, --exclude-from: what they match is left out quietly, a folder with everything
  // below it, before its name is looked at.
  Exclusions exclude;
};

// `skip` is a file never to gather (the archive being replaced), or a node of kind Missing.
std::vector<GatheredEntry> GatherEntries(const std::vector<std::string>& paths,
                                         const posix::Node& skip, const GatherOptions& options,
                                         Console& console);

// The real name of an entry for the extension block (UTF-8, '/' between names), or an empty
// one where the index path is the real path.
std::string RealNameRecord(const GatheredEntry& entry);

// A path made absolute and lexically normal ("a/./b/../c/" gives "<cwd>/a/c"), without
// following links: the form the dropped item's name and folder are taken from.
std::string AbsolutePath(const std::string& path);

}  // namespace kbptool
