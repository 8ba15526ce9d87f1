#include "ChosenEntries.h"

namespace kbptool {

ChosenEntries::ChosenEntries(const std::vector<std::string>& patterns)
    : patterns_(patterns.begin(), patterns.end()), used_(patterns.size(), false) {}

bool ChosenEntries::Chooses(const ListedEntry& entry) {
  if (patterns_.empty()) return true;
  const std::string path = PathAsShown(entry);
  bool chosen = false;
  for (size_t i = 0; i < patterns_.size(); ++i) {
    if (patterns_[i].Matches(path)) {
      used_[i] = true;
      chosen = true;
    }
  }
  return chosen;
}

void ChosenEntries::WarnUnmatched(Console& console) const {
  for (size_t i = 0; i < patterns_.size(); ++i)
    if (!used_[i]) console.Warn(patterns_[i].text() + ": not found in the archive");
}

void KeepChosen(const std::vector<std::string>& patterns, OpenedArchive* archive,
                Console& console) {
  if (patterns.empty()) return;
  ChosenEntries chosen(patterns);
  std::vector<ListedEntry> kept;
  for (ListedEntry& e : archive->entries)
    if (chosen.Chooses(e)) kept.push_back(std::move(e));
  archive->entries = std::move(kept);
  chosen.WarnUnmatched(console);
}

}  // namespace kbptool
