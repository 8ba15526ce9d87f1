// The rows of an archive: its index read within the bound both programs keep, every line judged
// by the one line parser, every file's block checked against the file, and what the extension
// block holds for each line (its real name, time and attributes) where the archive has one. The
// entries themselves are read later, by an extraction's workers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/ExtensionBlock.h"
#include "archive/IndexReader.h"
#include "engine/IndexListing.h"

namespace archiver {

// What an extraction needs of an index line: the entry's path, kind and block, and what the
// extension block holds for it (its real name, time and attributes, a pieced file's map; a
// link's target is not used: the archiver writes the small file that names it).
struct ExtractEntry : engine::LineExtras {
  std::string caption;  // code page 949: the entry's path (empty when the line has none)
  bool folder = false;
  int64_t offset = 0, size = 0, stored = 0;
};

// One line of the index, as far as it was read.
struct ListedLine : ExtractEntry {
  bool sound = false;      // the line was accepted; the entry's fields hold it
  std::string offsetText;  // the offset and stored size as the line gives them
  std::string storedText;
};

// The entry of a listed line that was accepted (ListedLine::sound), without what only the
// listing shows.
inline ExtractEntry ExtractEntryOf(const ListedLine& line) { return line; }

struct ArchiveListing {
  kbp::IndexLocation where;
  // In index order. A refused line ends the listing: it is the last, not sound.
  std::vector<ListedLine> lines;
  // Empty, or why the archive cannot be extracted: a refused line, or a block outside the file.
  // The lines so far are listed all the same.
  std::string refusal;
  // The archive has an extension block that fails its checks: it is not used, and the entries
  // are extracted under their index names.
  bool extensionDamaged = false;
};

// Lists the archive at `path`; throws AppError when it cannot be opened or holds no index that
// can be read.
ArchiveListing ListArchive(const std::wstring& path);

}  // namespace archiver
