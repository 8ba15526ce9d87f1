#include "engine/PartNames.h"

#include <algorithm>

namespace engine {

namespace {

// '.', '\', '/' and the letters of "part" are single bytes in code page 949 wherever they stand
// outside a double-byte character, and neither '.' nor a separator is ever a trail byte. So a
// ".part" that follows a '.' byte is that text, and each component can be judged on its bytes.
bool EndsInPart(const std::string& path, size_t end, NameCase nameCase) {
  static const char kSuffix[] = ".part";
  const size_t length = sizeof kSuffix - 1;
  if (end < length) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = path[end - length + i];
    if (nameCase == NameCase::Ignored && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kSuffix[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> PartNamePaths(const std::vector<std::string>& captions,
                                       NameCase nameCase) {
  std::vector<std::string> paths;
  for (const std::string& caption : captions) {
    std::string path = caption;
    std::replace(path.begin(), path.end(), '/', '\\');
    for (size_t end = 0; end <= path.size(); ++end) {
      if (end < path.size() && path[end] != '\\') continue;
      if (EndsInPart(path, end, nameCase)) paths.push_back(path.substr(0, end));
    }
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

}  // namespace engine
