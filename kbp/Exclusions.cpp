#include "Exclusions.h"

#include <cerrno>
#include <fstream>

namespace kbptool {

int Exclusions::AddFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return errno ? errno : ENOENT;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    Add(line);
  }
  return in.bad() ? EIO : 0;
}

bool Exclusions::LeavesOut(const std::string& path) const {
  for (const EntryPattern& p : patterns_) {
    // The path from each of its names on: the whole path, each name with what is below it.
    for (size_t start = 0; start < path.size(); start = path.find('/', start) + 1) {
      if (p.Matches(path.substr(start))) return true;
      if (path.find('/', start) == std::string::npos) break;
    }
  }
  return false;
}

}  // namespace kbptool
