/*
 * Filters archive entries by pattern and records which patterns matched, so that the ones left
 * over can be warned about at the end.
 */
#include "ChosenEntries.h"

namespace kbptool {

// used_[i] belongs to patterns_[i], so both keep the same length and order.
ChosenEntries::ChosenEntries(const std::vector<std::string>& patterns)
    : patterns_(patterns.begin(), patterns.end()), used_(patterns.size(), false) {}

bool ChosenEntries::Chooses(const ListedEntry& entry) {
  bool chosen = patterns_.empty();
  if (!chosen) {
    const std::string path = PathAsShown(entry);
    for (size_t i = 0; i < patterns_.size(); ++i) {
      if (patterns_[i].Matches(path)) {
        used_[i] = true;
        chosen = true;
      }
    }
  }
  if (chosen) ++chosen_;
  return chosen;
}

void ChosenEntries::WarnUnmatched(Console& console) const {
  if (!reachedEnd_) return;
  for (size_t i = 0; i < patterns_.size(); ++i)
    if (!used_[i]) console.Warn(patterns_[i].text() + ": not found in the archive");
}

}  // namespace kbptool
