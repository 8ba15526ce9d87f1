// The entries that `kbp l|t|x ARCHIVE PATTERN...` work on: those a pattern (EntryPattern.h)
// matches by the path `kbp l` shows; every entry when no pattern is given. A filter asked entry
// by entry, in index order, as the index is read (ArchiveEntries): nothing of the listing is
// held for it. Not shared between threads: the extraction asks it under the engine's run lock,
// where it reads the next row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ArchiveIndex.h"
#include "Console.h"
#include "EntryPattern.h"

namespace kbptool {

class ChosenEntries {
 public:
  explicit ChosenEntries(const std::vector<std::string>& patterns);

  bool all() const { return patterns_.empty(); }
  // True when the entry is chosen (counted). Every pattern is tried, so that each one that
  // matched anything is known.
  bool Chooses(const ListedEntry& entry);
  // The last entry of the index was asked about.
  void ReachedEnd() { reachedEnd_ = true; }
  size_t chosen() const { return chosen_; }

  // Once the whole index was asked about: a warning for each pattern that matched no entry,
  // naming it, as tar and unzip say it (the entries the others chose are worked on all the
  // same). Nothing when the run stopped before the end, where a pattern may be still to come.
  void WarnUnmatched(Console& console) const;

 private:
  std::vector<EntryPattern> patterns_;
  std::vector<bool> used_;
  size_t chosen_ = 0;
  bool reachedEnd_ = false;
};

}  // namespace kbptool
