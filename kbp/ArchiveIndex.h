// Opening an archive and reading its index (engine/IndexListing.h), with the core's one verdict
// on every line: a line that the core refuses makes the whole archive fatal before anything is
// done with it, as the archiver refuses it at its analysis. A plain archive is read first; a
// file that is not one is read as a self-extractor.
//
// The index is never held: OpenArchive reads it through once as a stream (the verdict on every
// line, counts and totals, the extension block checked), and ArchiveEntries reads it again for
// each pass over the entries, one entry at a time, with the extension block's records read in
// step. So what a command keeps does not grow with the number of lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Console.h"
#include "archive/Error.h"
#include "archive/ExtensionBlock.h"
#include "archive/ExtensionStream.h"
#include "archive/IndexReader.h"
#include "engine/IndexListing.h"
#include "posix/Fd.h"
#include "posix/FileSource.h"

namespace kbptool {

// An entry as the index has it (engine/IndexListing.h), with what the extension block holds
// for its line, where the archive has one.
// An index line and what the extension block holds for it (a link stored as a link has its
// linkTarget).
struct ListedEntry : engine::IndexedEntry, engine::LineExtras {};

struct OpenedArchive {
  std::string name;  // as the user gave it
  posix::Fd fd;
  kbp::IndexLocation where;
  size_t files = 0, folders = 0;
  // The sums of the file entries' index sizes and stored sizes; an index may make them pass 63
  // bits, where they stay at the largest value.
  int64_t totalSize = 0, totalStored = 0;
  bool extensions = false;  // a sound extension block, read in step with the lines
  size_t entryCount() const { return files + folders; }
};

// True when the archive was read; otherwise the reason was told on the console (fatal). An
// extension block that is damaged is a warning: the entries are then read without it. "-" is
// standard input, kept in an unnamed temporary file first when it cannot seek.
bool OpenArchive(const std::string& path, OpenedArchive* out, Console& console);

// The entries of an opened archive in index order, one at a time, each with its extension
// records.
class ArchiveEntries {
 public:
  explicit ArchiveEntries(const OpenedArchive& archive);
  // The next entry into *entry; false after the last one, or when the index cannot be read again
  // (failure()).
  bool Next(ListedEntry* entry);
  // After Next gave false: empty, or why the index could not be read again (the file changed
  // since it was opened).
  std::string failure() const;

 private:
  const OpenedArchive& archive_;
  posix::FileSource source_;
  engine::IndexEntries entries_;
  kbp::ExtensionStream extensions_;
  bool extensionsLost_ = false;  // the block, sound at the opening, could not be read again
  kbp::Error opened_ = kbp::Error::None;
};

// The entry's path as people read it (UTF-8, '/' between names): its real name where the
// extension block gives one, else its index path, whose bytes that are not code page 949 text
// are shown as \xNN and *exact set to false.
std::string PathAsShown(const ListedEntry& entry, bool* exact = nullptr);

// The core's errors in words for people.
std::string CoreErrorText(kbp::Error e);

}  // namespace kbptool
