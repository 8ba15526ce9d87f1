// What `kbp a` stores, gathered as the archiver gathers a drop: each PATH is a dropped item,
// and captions are relative to the folder that holds it. A dropped file is one entry; a dropped
// folder gets no entry of its own, and its contents follow in archive order: a folder's files,
// then its subfolders, then each subfolder's contents in turn, names in NTFS's order within each
// pass (engine/FolderWalk.h, engine/NameOrder.h). A file "Thumbs.db" is passed over, and so is
// every folder whose name begins with a dot (neither listed nor searched). Links are followed; a
// link back into a folder being searched is listed but not searched again.
//
// A name with no exact code page 949 form, or one that Windows cannot hold, is left out with a
// warning, a folder with everything below it; so is anything that is neither a file nor a
// folder, and a PATH that names nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Console.h"
#include "posix/FolderLister.h"

namespace kbptool {

struct GatheredEntry {
  std::string caption;  // the index path: code page 949, '\' between components
  std::string source;   // the path on disk
  bool folder = false;
  int64_t size = 0;  // at gathering time; the file's size when it is read counts
};

// `skip` is a file never to gather (the archive being replaced), or a node of kind Missing.
std::vector<GatheredEntry> GatherEntries(const std::vector<std::string>& paths,
                                         const posix::Node& skip, Console& console);

// A path made absolute and lexically normal ("a/./b/../c/" gives "<cwd>/a/c"), without
// following links: the form the dropped item's name and folder are taken from.
std::string AbsolutePath(const std::string& path);

}  // namespace kbptool
