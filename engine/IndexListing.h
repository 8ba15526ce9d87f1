// An archive's index read as a stream (archive/IndexLines.h), with the core's one verdict on
// every line (the line parser of archive/IndexReader.h): what every kbp command reads and what
// the archiver lists before an extraction. The entries' blocks are read later, by the workers.
//
// An index is read through once first (SummarizeIndex): the stream whole and sound, every line
// judged, counts and totals kept, nothing else. Whoever then goes through the entries reads the
// stream again (IndexEntries) and holds one entry at a time, so a reader's memory does not grow
// with the number of lines. A line longer than any index line can be (kbp::kMaxIndexLineLength)
// ends the reading (kbp::Error::LineTooLong): no archive holds one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/ByteSource.h"
#include "archive/Error.h"
#include "archive/ExtensionBlock.h"
#include "archive/IndexLines.h"
#include "archive/IndexReader.h"

namespace engine {

struct IndexedEntry {
  kbp::EntryKind kind = kbp::EntryKind::File;
  std::string path;  // as the index has it: code page 949, '\' between components
  int64_t offset = 0, size = 0, stored = 0;
  std::string offsetText, storedText, ratio;  // fields 3, 5 and 6 as stored
  size_t line = 0;                            // counted from 1
};

// The first line the core refuses, which ends the listing: its verdict, its number and its
// fields as far as it has them. kbp::Error::None when every line was accepted.
struct IndexRefusal {
  kbp::Error verdict = kbp::Error::None;
  size_t line = 0;
  std::vector<std::string> fields;  // the first six at most
  size_t fieldCount = 0;            // how many the line has
};

// The entries of an index, one at a time, each line judged as it comes.
class IndexEntries {
 public:
  kbp::Error Open(kbp::ByteSource& source, const kbp::IndexLocation& where);
  // The next sound entry into *entry; false after the last line, at the first refused line
  // (refusal()) or when the stream fails (error()).
  bool Next(IndexedEntry* entry);
  kbp::Error error() const { return lines_.error(); }
  const IndexRefusal& refusal() const { return refusal_; }

 private:
  kbp::IndexLineStream lines_;
  IndexRefusal refusal_;
};

// An index read through once.
struct IndexSummary {
  kbp::IndexLocation where;
  IndexRefusal refusal;
  size_t files = 0, folders = 0;  // the sound lines before any refused one
  // The sums of the file entries' sizes and stored sizes; where an index makes them pass 63
  // bits they stay at the largest value.
  int64_t totalSize = 0, totalStored = 0;
};

enum class Layouts {
  PlainOnly,             // an archive
  PlainOrSelfExtractor,  // an archive, or else the archive behind a self-extractor's stub
};

// Finds the index of the archive in `source` and reads it through, to the end of its stream,
// judging its lines up to the first refused one. An error when no index can be read whole (for
// PlainOrSelfExtractor, the plain reading's error when the file is not a self-extractor either);
// a refused line is no error here, but the summary's refusal.
kbp::Error SummarizeIndex(kbp::ByteSource& source, Layouts layouts, IndexSummary* out);

// The whole listing in memory, for the archiver, whose window shows every row.
struct IndexListing {
  kbp::IndexLocation where;
  std::vector<IndexedEntry> entries;  // the sound lines before the first refused one
  kbp::Error refusal = kbp::Error::None;
  size_t refusedLine = 0;
  std::vector<std::string> refusedFields;
  size_t refusedFieldCount = 0;
};

kbp::Error ReadIndexListing(kbp::ByteSource& source, Layouts layouts, IndexListing* out);

// The first file entry whose block lies outside the archive, or nullptr.
const IndexedEntry* FirstBlockOutside(const IndexListing& listing);

// What the extension block holds for one index line, kept once the block's memory is gone.
struct LineExtras {
  kbp::EntryExtras extras;  // its spans unused
  std::string realName;     // UTF-8, '/' between names; empty when none
  std::string linkTarget;   // empty when none
  std::string pieces;       // a pieced file's piece map (kbp::PieceMap); empty when none
};
// What `extras` (null: nothing) holds, kept in `line`.
void KeepLineExtras(const kbp::EntryExtras* extras, LineExtras* line);
// Reads the extension block of the archive at `where` (`lines` index lines) into one LineExtras
// per line (each empty where the block has nothing for it, all of them where it is absent or
// damaged).
kbp::ExtensionState ReadLineExtras(kbp::ByteSource& source, const kbp::IndexLocation& where,
                                   size_t lines, std::vector<LineExtras>* out);

}  // namespace engine
