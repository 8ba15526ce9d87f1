// Opening an archive and reading its index (engine/IndexListing.h), with the core's one verdict
// on every line: a line that the core refuses makes the whole archive fatal before anything is
// done with it, as the archiver refuses it at its analysis. A plain archive is read first; a
// file that is not one is read as a self-extractor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Console.h"
#include "archive/Error.h"
#include "archive/ExtensionBlock.h"
#include "archive/IndexReader.h"
#include "engine/IndexListing.h"
#include "posix/Fd.h"

namespace kbptool {

// An entry as the index has it (engine/IndexListing.h), with what the extension block holds
// for its line, where the archive has one.
struct ListedEntry : engine::IndexedEntry {
  kbp::EntryExtras extras;
  std::string realName;    // UTF-8, '/' between names; empty when none
  std::string linkTarget;  // a link stored as a link; empty when none
};

struct OpenedArchive {
  std::string name;  // as the user gave it
  posix::Fd fd;
  kbp::IndexLocation where;
  std::vector<ListedEntry> entries;
};

// True when the archive was read; otherwise the reason was told on the console (fatal). An
// extension block that is damaged is a warning: the entries are then read without it. "-" is
// standard input, kept in an unnamed temporary file first when it cannot seek.
bool OpenArchive(const std::string& path, OpenedArchive* out, Console& console);

// The sum of the index sizes of the file entries; an index may make it pass 63 bits, where it
// stays at the largest value.
int64_t TotalSize(const std::vector<ListedEntry>& entries);
int64_t TotalStored(const std::vector<ListedEntry>& entries);

// The entry's path as people read it (UTF-8, '/' between names): its real name where the
// extension block gives one, else its index path, whose bytes that are not code page 949 text
// are shown as \xNN and *exact set to false.
std::string PathAsShown(const ListedEntry& entry, bool* exact = nullptr);

// The core's errors in words for people.
std::string CoreErrorText(kbp::Error e);

}  // namespace kbptool
