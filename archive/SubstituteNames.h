// The index paths of a writer's entries, for names the index cannot hold as they are.
//
// A name with a character that has no exact code page 949 form (an emoji, Thai), and, from a
// POSIX system, one that Windows cannot hold, is stored under a substitute: each such character
// becomes '_', a trailing dot or space too, a device name gets a leading '_', and where the
// result meets another name of the same folder (compared as Windows compares, without regard to
// ASCII case) " (2)", " (3)", ... goes before the extension. The real name goes into the
// extension block. A substitute passes every check an index name passes.
//
// All paths are given first (Add), so that a substitute never takes a name that a later entry
// holds as it is; then IndexPath answers for each.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kbp {

// Whether a character (a code point) has an exact code page 949 form; given by the platform.
using ExactCharTest = bool (*)(char32_t);

enum class NameSource {
  Windows,  // names from Windows: only characters code page 949 cannot hold are replaced
  Posix,    // names from a POSIX system: also what Windows cannot hold in a name
};

// The substitute of one name (the name itself when it needs none).
std::u16string SubstituteName(const std::u16string& name, NameSource source,
                              ExactCharTest exact);

class IndexNames {
 public:
  IndexNames(NameSource source, ExactCharTest exact) : source_(source), exact_(exact) {}
  // An entry's path, as its names; its folders need not be added apart.
  void Add(const std::vector<std::u16string>& names);
  // The index path ('\' between names) of a path given to Add (after the last Add); the path
  // itself when none of its names needs a substitute, an empty one for a path never added.
  std::u16string IndexPath(const std::vector<std::u16string>& names);
  // The same for a path with '\' between its names (a Windows path).
  void Add(const std::u16string& path) { Add(Split(path)); }
  std::u16string IndexPath(const std::u16string& path) { return IndexPath(Split(path)); }

 private:
  struct Name {
    std::u16string parent;  // the key of its folder
    std::u16string substitute;
    std::u16string index;   // the name in the index, once assigned
  };
  void AssignSubstitutes();
  static std::vector<std::u16string> Split(const std::u16string& path);

  NameSource source_;
  ExactCharTest exact_;
  // Keyed by the real path with '/' between its names, a character no name holds.
  std::map<std::u16string, Name> names_;
  std::vector<std::u16string> order_;  // keys of the names to substitute, in order
  std::map<std::u16string, std::set<std::u16string>> taken_;  // folded names by folder
  bool assigned_ = false;
};

// UTF-16 to UTF-8 (for the extension block's real names); a lone surrogate becomes U+FFFD,
// which no name given by a file system has.
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace kbp
