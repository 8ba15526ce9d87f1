#include "engine/PartNames.h"

#include <algorithm>

namespace engine {

namespace {

// '.', '\', '/' and the letters of "part" are single bytes in code page 949 wherever they stand
// outside a double-byte character, and neither '.' nor a separator is ever a trail byte. So a
// ".part" that follows a '.' byte is that text, and each component can be judged on its bytes.
template <class C>
bool EndsInPart(const std::basic_string<C>& path, size_t end, NameCase nameCase) {
  static const char kSuffix[] = ".part";
  const size_t length = sizeof kSuffix - 1;
  if (end < length) return false;
  for (size_t i = 0; i < length; ++i) {
    C c = path[end - length + i];
    if (nameCase == NameCase::Ignored && c >= 'A' && c <= 'Z') c = static_cast<C>(c - 'A' + 'a');
    if (c != static_cast<C>(kSuffix[i])) return false;
  }
  return true;
}

template <class C>
std::vector<std::basic_string<C>> PathsUpToParts(const std::vector<std::basic_string<C>>& captions,
                                                 NameCase nameCase) {
  std::vector<std::basic_string<C>> paths;
  for (const std::basic_string<C>& caption : captions) {
    std::basic_string<C> path = caption;
    std::replace(path.begin(), path.end(), C('/'), C('\\'));
    for (size_t end = 0; end <= path.size(); ++end) {
      if (end < path.size() && path[end] != C('\\')) continue;
      if (EndsInPart(path, end, nameCase)) paths.push_back(path.substr(0, end));
    }
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

}  // namespace

std::vector<std::string> PartNamePaths(const std::vector<std::string>& captions,
                                       NameCase nameCase) {
  return PathsUpToParts(captions, nameCase);
}

std::vector<std::u16string> PartNamePaths(const std::vector<std::u16string>& paths,
                                          NameCase nameCase) {
  return PathsUpToParts(paths, nameCase);
}

}  // namespace engine
