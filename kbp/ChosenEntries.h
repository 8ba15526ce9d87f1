// The entries that `kbp l|t|x ARCHIVE PATTERN...` work on: those a pattern (EntryPattern.h)
// matches by the path `kbp l` shows; every entry when no pattern is given. Asked entry by entry,
// in index order, as the entries are listed: a filter over a listing held whole or read as a
// stream alike.
#pragma once

#include <string>
#include <vector>

#include "ArchiveIndex.h"
#include "Console.h"
#include "EntryPattern.h"

namespace kbptool {

class ChosenEntries {
 public:
  explicit ChosenEntries(const std::vector<std::string>& patterns);

  // True when the entry is chosen. Every pattern is tried, so that each one that matched
  // anything is known.
  bool Chooses(const ListedEntry& entry);
  // After the last entry: a warning for each pattern that matched none, naming it, as tar and
  // unzip say it. The entries the others chose are worked on all the same.
  void WarnUnmatched(Console& console) const;

 private:
  std::vector<EntryPattern> patterns_;
  std::vector<bool> used_;
};

// Keeps in archive->entries only the chosen ones (the listing held whole), then warns of the
// patterns that matched nothing.
void KeepChosen(const std::vector<std::string>& patterns, OpenedArchive* archive,
                Console& console);

}  // namespace kbptool
