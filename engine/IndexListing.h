// An archive's index read into entries, with the core's one verdict on every line (the line
// parser of archive/IndexReader.h): what the archiver lists before an extraction and what every
// kbp command reads first. The entries' blocks are read later, by the workers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/ByteSource.h"
#include "archive/Error.h"
#include "archive/ExtensionBlock.h"
#include "archive/IndexReader.h"

namespace engine {

struct IndexedEntry {
  kbp::EntryKind kind = kbp::EntryKind::File;
  std::string path;  // as the index has it: code page 949, '\' between components
  int64_t offset = 0, size = 0, stored = 0;
  std::string offsetText, storedText, ratio;  // fields 3, 5 and 6 as stored
  size_t line = 0;                            // counted from 1
};

struct IndexListing {
  kbp::IndexLocation where;
  std::vector<IndexedEntry> entries;  // the sound lines before the first refused one
  // The first line the core refuses, which ends the listing: its verdict, its number and its
  // fields as far as it has them. kbp::Error::None when every line was accepted.
  kbp::Error refusal = kbp::Error::None;
  size_t refusedLine = 0;
  std::vector<std::string> refusedFields;  // the first six at most
  size_t refusedFieldCount = 0;            // how many the line has
};

enum class Layouts {
  PlainOnly,             // an archive
  PlainOrSelfExtractor,  // an archive, or else the archive behind a self-extractor's stub
};

// Finds and reads the index of the archive in `source` and judges its lines. An error when no
// index can be read (for PlainOrSelfExtractor, the plain reading's error when the file is not a
// self-extractor either); a refused line is no error here, but the listing's refusal.
kbp::Error ReadIndexListing(kbp::ByteSource& source, Layouts layouts, IndexListing* out);

// The first file entry whose block lies outside the archive, or nullptr.
const IndexedEntry* FirstBlockOutside(const IndexListing& listing);

// What the extension block holds for one index line, kept once the block's memory is gone.
struct LineExtras {
  kbp::EntryExtras extras;  // its spans unused
  std::string realName;     // UTF-8, '/' between names; empty when none
  std::string linkTarget;   // empty when none
};
// Reads the extension block of the archive at `where` (`lines` index lines) into one LineExtras
// per line (each empty where the block has nothing for it, all of them where it is absent or
// damaged).
kbp::ExtensionState ReadLineExtras(kbp::ByteSource& source, const kbp::IndexLocation& where,
                                   size_t lines, std::vector<LineExtras>* out);

}  // namespace engine
