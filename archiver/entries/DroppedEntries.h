// What a drop (or the command line's folder action) adds to the entry list: one entry per
// dropped file, and per file and folder below a dropped folder, with the caption it gets in the
// archive.
//
// A caption is the entry's path relative to the folder that holds the dropped item, in code
// page 949 as the index stores it. An item whose caption has no exact form there (a won sign, a
// broken bar, an emoji, a Thai name: none may turn into a look-alike on the way), or that is
// neither a file nor a folder (a pipe, a device, a dangling link found by the scan), is left
// out, and the drop says so once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archiver {

struct DroppedEntry {
  std::string caption;  // the index path, code page 949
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

// The caption of `path` below a folder part of `baseLength` characters, in code page 949; false
// when it has no exact form there, or holds a '|' or a control character, which no index line
// can carry.
bool CaptionOf(const std::wstring& path, size_t baseLength, std::string* caption);

}  // namespace archiver
