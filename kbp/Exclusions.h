// What `kbp a --exclude PATTERN` and `--exclude-from FILE` leave out: a file or folder (with
// everything below it) that a pattern (EntryPattern.h) matches by its path as stored (its real
// names, as `kbp l` shows them), or by its path from any one of its names on, as tar's
// exclusions match: "*.o" leaves out object files
// at any depth, "gen" every folder or file of that name, "src/gen" a folder gen in a folder src
// wherever it is, "tree/src/gen" only the one below the stored folder tree.
#pragma once

#include <string>
#include <vector>

#include "EntryPattern.h"

namespace kbptool {

class Exclusions {
 public:
  void Add(const std::string& pattern) { patterns_.emplace_back(pattern); }
  // One pattern a line; empty lines and lines that begin with '#' are passed over, and a
  // line's ending "\r" is taken off. 0 or an errno.
  int AddFromFile(const std::string& path);
  bool empty() const { return patterns_.empty(); }

  // `path` as people read it: UTF-8, '/' between names.
  bool LeavesOut(const std::string& path) const;

 private:
  std::vector<EntryPattern> patterns_;
};

}  // namespace kbptool
