// What a drop (or the command line's folder action) adds to the entry list: one entry per
// dropped file, and per file and folder below a dropped folder, with the caption it gets in the
// archive.
//
// A caption is the entry's path relative to the folder that holds the dropped item, in code
// page 949 as the index stores it. A name with a character that has no exact form there (a won
// sign, a broken bar, an emoji, a Thai name: none may turn into a look-alike on the way) is
// stored under a substitute (archive/SubstituteNames.h: '_' for each such character, " (2)"
// where two substitutes meet in a folder of the drop), its real path kept for the extension
// block. An item that is neither a file nor a folder (a pipe, a device, a dangling link found by
// the scan), or whose caption no rule can store (none is known), is left out, and the drop says
// so once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archiver {

struct DroppedEntry {
  std::string caption;   // the index path, code page 949
  std::string realName;  // where the caption is a substitute: the real path, UTF-8 with '/'
  std::wstring source;  // the full path on disk
  bool folder = false;  // a folder row ("-"); also a dropped path that names nothing
  int64_t size = 0;     // the file's size; 0 for a folder
};

struct DroppedEntries {
  std::vector<DroppedEntry> entries;
  // Items left out because their names cannot be stored, or because they are neither files
  // nor folders: how many, and the full path of the first.
  size_t leftOut = 0;
  std::wstring firstLeftOut;
  // Files whose size could not be read (left out too): the error texts, one per line.
  std::string unreadable;
};

// `paths` must be full paths (see win::FullPath). "Thumbs.db" (in this letter case) is passed
// over, dropped or found.
DroppedEntries GatherDroppedEntries(const std::vector<std::wstring>& paths);


}  // namespace archiver
