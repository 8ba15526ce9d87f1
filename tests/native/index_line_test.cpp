// The one verdict on an index line, which the stub and the archiver share.
#include <gtest/gtest.h>

#include "IndexLineTable.h"
#include "archive/IndexReader.h"

namespace kbp {
namespace {

// Each case is parsed by ParseIndexLine and its verdict compared first; a line meant to be refused
// stops there, so what the parser left in the entry is not checked.
TEST(IndexLine, Table) {
  for (const kbptest::IndexLineCase& c : kbptest::IndexLineCases(120, 5, 13)) {
    SCOPED_TRACE(c.name + ": \"" + c.line + "\"");
    // The numbers start at -1, so a file line whose offset, size or stored length is not filled in
    // fails against 120, 5 and 13.
    IndexEntry entry{EntryKind::Folder, Span(), -1, -1, -1};
    Error verdict = ParseIndexLine(Span(c.line.data(), c.line.size()), &entry);
    EXPECT_EQ(static_cast<int>(verdict), static_cast<int>(c.verdict)) << Describe(verdict);
    if (c.verdict != Error::None) continue;
    EXPECT_EQ(entry.kind, c.kind);
    EXPECT_EQ(std::string(entry.path.data, entry.path.size), c.path);
    if (c.kind == EntryKind::File) {
      EXPECT_EQ(entry.offset, 120);
      EXPECT_EQ(entry.size, 5);
      EXPECT_EQ(entry.stored, 13);
    }
  }
}

// 9223372036854775807 is 2^63 - 1, the largest int64_t.
TEST(IndexLine, NumbersReachSixtyThreeBits) {
  IndexEntry entry;
  const std::string line = "FILE|a|9223372036854775807|0|0|";
  ASSERT_EQ(ParseIndexLine(Span(line.data(), line.size()), &entry), Error::None);
  EXPECT_EQ(entry.offset, INT64_MAX);
}

}  // namespace
}  // namespace kbp
