// The patterns that choose entries (`kbp l|t|x ARCHIVE PATTERN...`) and leave files out
// (`kbp a --exclude`), matched against a path as people read it: UTF-8, '/' between folders.
//
// Within one name, `*` is any run of characters, `?` one character (a Korean syllable is one),
// `[abc]`, `[a-z]` one of a set (`[!...]` or `[^...]`: one not in it), and `\` takes the next
// character as it is. A component `**` stands for any number of folders, none included. A
// pattern that names a folder matches everything below it, as tar's operands do. Case counts.
#pragma once

#include <string>
#include <vector>

namespace kbptool {

class EntryPattern {
 public:
  explicit EntryPattern(const std::string& text);

  const std::string& text() const { return text_; }

  // True when `path` is matched, or lies below a folder that is.
  bool Matches(const std::string& path) const;

 private:
  std::string text_;
  std::vector<std::string> components_;  // empty ones and "." taken out
};

// One name against one component of a pattern (no '/' in either).
bool NameMatches(const std::string& pattern, const std::string& name);

}  // namespace kbptool
