// The paths that entries take and that end in ".part", per letter-case rule.
#include <gtest/gtest.h>

#include "engine/PartNames.h"

namespace engine {
namespace {

using Paths = std::vector<std::string>;

// A path yields each of its leading parts whose last component ends in ".part", shortest first.
// Under Exact, "a.Part\b.part" gives only the whole path, since "a.Part" differs in case; under
// Ignored it gives both. "part" has no dot and "a.partial" goes on after the ending, so neither
// counts.
TEST(PartNames, EveryPathUpToAPartComponent) {
  struct Case {
    std::string caption;
    Paths exact, ignored;
  } cases[] = {
      {"big.bin", {}, {}},
      {"big.bin.part", {"big.bin.part"}, {"big.bin.part"}},
      {"x (2).part", {"x (2).part"}, {"x (2).part"}},
      {"BIG.PART", {}, {"BIG.PART"}},
      {"a.Part\\b.part", {"a.Part\\b.part"}, {"a.Part", "a.Part\\b.part"}},
      {"d.part/sub/f", {"d.part"}, {"d.part"}},  // a folder; '/' read as '\'
      {"a.partial\\.part", {"a.partial\\.part"}, {"a.partial\\.part"}},
      {"part", {}, {}},
      {"\xc7\xd1.part", {"\xc7\xd1.part"}, {"\xc7\xd1.part"}},  // 한.part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(PartNamePaths({c.caption}, NameCase::Exact), c.exact);
    EXPECT_EQ(PartNamePaths({c.caption}, NameCase::Ignored), c.ignored);
  }
}

// "d.part" leads two entries but comes out once, and the result is sorted whatever the input
// order.
TEST(PartNames, SortedAndEachOnce) {
  EXPECT_EQ(PartNamePaths({"z.part", "d.part\\1", "d.part\\2", "a.part"}, NameCase::Exact),
            (Paths{"a.part", "d.part", "z.part"}));
}

}  // namespace
}  // namespace engine
