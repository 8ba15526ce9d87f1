// The patterns that choose entries and leave files out, as a table of paths.
#include <gtest/gtest.h>

#include "EntryPattern.h"

namespace kbptool {
namespace {

struct PatternCase {
  const char* pattern;
  const char* path;
  bool matches;
};

TEST(EntryPattern, Table) {
  const PatternCase cases[] = {
      // Names and folders as they are; a folder named takes everything below it.
      {"docs", "docs", true},
      {"docs", "docs/a/b.txt", true},
      {"docs/", "docs/a.txt", true},
      {"./docs", "docs/a.txt", true},
      {"doc", "docs/a.txt", false},
      {"docs/a.txt", "docs/a.txt.bak", false},
      {"a.txt", "docs/a.txt", false},  // a name without folders is looked for at the top only
      // `*` and `?` stay within one name.
      {"*.txt", "a.txt", true},
      {"*.txt", "docs/a.txt", false},
      {"docs/*", "docs/sub/deep.txt", true},  // docs/sub is matched, and it is a folder
      {"*/*.txt", "docs/a.txt", true},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"?.txt", ".txt", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"***x", "abx", true},
      // Sets.
      {"[ab].txt", "b.txt", true},
      {"[ab].txt", "c.txt", false},
      {"[a-c]1", "b1", true},
      {"[!a-c]1", "b1", false},
      {"[^a-c]1", "d1", true},
      {"[]]", "]", true},
      {"[a-]", "-", true},
      {"[abc", "[abc", true},  // no closing bracket: the bracket is itself
      {"\\*", "*", true},
      {"\\*", "x", false},
      // `**` crosses folders, none included.
      {"**/*.txt", "a.txt", true},
      {"**/*.txt", "docs/sub/a.txt", true},
      {"**/*.txt", "docs/sub/a.bin", false},
      {"docs/**/x", "docs/x", true},
      {"docs/**/x", "docs/a/b/x", true},
      {"docs/**/x", "other/a/x", false},
      {"**", "anything/at/all", true},
      {"**/**/x/**/y", "a/x/b/c/y", true},
      // A Korean syllable is one character, and case counts.
      {"?글.txt", "한글.txt", true},
      {"??.txt", "한글.txt", true},
      {"?.txt", "한글.txt", false},
      {"[가-힣]*", "한글", true},
      {"[가-힣]*", "hangul", false},
      {"*.TXT", "a.txt", false},
      // A stray byte in a name is one character that only itself or a wildcard matches.
      {"a?b", "a\x80" "b", true},
      {"a\x80" "b", "a\x80" "b", true},
      {"a[\x80]b", "a\x80" "b", true},
      {"a[\x80-\xFF]b", "a\xC3\xA9" "b", false},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.path);
    EXPECT_EQ(EntryPattern(c.pattern).Matches(c.path), c.matches);
  }
}

// Many `**` against a long path: the work grows with the product of the two lengths, not
// exponentially (this ends at once or never).
TEST(EntryPattern, ManyDoubleStarsOnADeepPathEndQuickly) {
  std::string pattern, path;
  for (int i = 0; i < 40; ++i) pattern += "**/a/";
  pattern += "b";
  for (int i = 0; i < 400; ++i) path += "a/";
  path += "c";
  EXPECT_FALSE(EntryPattern(pattern).Matches(path));
  EXPECT_TRUE(EntryPattern(pattern).Matches(path.substr(0, path.size() - 1) + "b"));
}

}  // namespace
}  // namespace kbptool
