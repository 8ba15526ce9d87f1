// What `kbp a` stores, gathered as the archiver gathers a drop: each PATH is a dropped item,
// and captions are relative to the folder that holds it. A dropped file is one entry; a dropped
// folder gets no entry of its own, and its contents follow in archive order: a folder's files,
// then its subfolders, then each subfolder's contents in turn, names in the order of their bytes
// within each pass. "Thumbs.db" is passed over, and so is every folder whose name begins with
// a dot (neither listed nor searched). A symbolic link is stored as a link (its target is the
// entry's content, and the extension block says it is a link), as tar does; with -L links are
// followed instead, and a link back into a folder being searched is listed but not searched
// again.
//
// A name with no exact code page 949 form, or one that Windows cannot hold, is stored under a
// substitute (archive/SubstituteNames.h), its real name in the extension block. A name that is
// not UTF-8 text is left out with a warning, a folder with everything below it; so is anything
// that is neither a file, a folder nor a link, and a PATH that names nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Console.h"
#include "posix/DirectoryScan.h"
#include "posix/FileStamp.h"

namespace kbptool {

struct GatheredEntry {
  std::string caption;  // the index path: code page 949, '\' between components
  std::string source;   // the path on disk
  bool folder = false;
  int64_t size = 0;  // at gathering time; the file's size when it is read counts
  std::vector<std::string> names;  // the real path's names, UTF-8
  posix::Stamp stamp;              // time and mode (of the link itself for a link)
  bool link = false;               // stored as a link: linkTarget is its content
  std::string linkTarget;
};

// `skip` is a file never to gather (the archive being replaced), or a node of kind Missing.
// `followLinks`: -L.
std::vector<GatheredEntry> GatherEntries(const std::vector<std::string>& paths,
                                         const posix::Node& skip, bool followLinks,
                                         Console& console);

// The real name of an entry for the extension block (UTF-8, '/' between names), or an empty
// one where the index path is the real path.
std::string RealNameRecord(const GatheredEntry& entry);

// A path made absolute and lexically normal ("a/./b/../c/" gives "<cwd>/a/c"), without
// following links: the form the dropped item's name and folder are taken from.
std::string AbsolutePath(const std::string& path);

}  // namespace kbptool
