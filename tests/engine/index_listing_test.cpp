// An archive's index read into entries: the core's verdict per line, the self-extractor layout
// where asked for, and blocks that lie outside the file.
#include <gtest/gtest.h>

#include "ArchiveBuilder.h"
#include "archive/ByteSource.h"
#include "engine/IndexListing.h"

namespace engine {
namespace {

using kbp::EntryKind;
using kbp::Error;
using kbptest::ArchiveBuilder;

// The source lives only for this call, while the tests go on using the listing after it, so the
// entries must not depend on the source.
Error Read(const std::string& bytes, Layouts layouts, IndexListing* out) {
  kbp::MemorySource source(bytes.data(), bytes.size());
  return ReadIndexListing(source, layouts, out);
}

TEST(IndexListing, EverySoundLineBecomesAnEntry) {
  ArchiveBuilder b;
  b.File("a.txt", "hello").Folder("\xc7\xd1").File("\xc7\xd1\\b", "");  // 한 in code page 949
  IndexListing index;
  ASSERT_EQ(Read(b.Build(), Layouts::PlainOnly, &index), Error::None);
  EXPECT_EQ(index.refusal, Error::None);
  ASSERT_EQ(index.entries.size(), 3u);
  const IndexedEntry& a = index.entries[0];
  EXPECT_EQ(a.kind, EntryKind::File);
  EXPECT_EQ(a.path, "a.txt");
  EXPECT_EQ(a.offset, 0);
  EXPECT_EQ(a.size, 5);
  // The stored size is taken from the builder's own record, so the test holds whatever the
  // compressed length of "hello" is.
  EXPECT_EQ(a.stored, b.Blocks()[0].size);
  EXPECT_EQ(a.storedText, std::to_string(b.Blocks()[0].size));
  EXPECT_EQ(a.line, 1u);
  EXPECT_EQ(index.entries[1].kind, EntryKind::Folder);
  EXPECT_EQ(index.entries[1].offsetText, "-");
  // The path keeps the archive's code page 949 bytes; it is not converted to UTF-8.
  EXPECT_EQ(index.entries[2].path, "\xc7\xd1\\b");
  // The third entry has the second block, because the folder between the two files has none.
  EXPECT_EQ(index.entries[2].offset, b.Blocks()[1].offset);
  EXPECT_EQ(index.entries[2].line, 3u);
  EXPECT_EQ(FirstBlockOutside(index), nullptr);
}

TEST(IndexListing, TheFirstRefusedLineEndsTheListing) {
  // A sound FILE line has six fields. The first case has four, the second seven, and the third has
  // the right number but an x where the offset belongs.
  struct Case {
    const char* line;
    Error verdict;
    size_t fields;
  } cases[] = {
      {"FILE|b.txt|0|1", Error::MissingField, 4},
      {"FILE|b.txt|0|1|1|0|extra", Error::ExtraField, 7},
      {"FILE|b.txt|x|1|1|0", Error::BadNumber, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ArchiveBuilder b;
    b.File("a.txt", "a").Line(c.line).Folder("after");
    IndexListing index;
    // A refused line does not fail the reading: the call returns None, and the verdict is in the
    // listing next to the entries before that line.
    ASSERT_EQ(Read(b.Build(), Layouts::PlainOnly, &index), Error::None);
    EXPECT_EQ(index.refusal, c.verdict);
    ASSERT_EQ(index.entries.size(), 1u);  // the line before; none after
    EXPECT_EQ(index.refusedLine, 2u);
    EXPECT_EQ(index.refusedFieldCount, c.fields);
    ASSERT_GE(index.refusedFields.size(), 2u);
    EXPECT_EQ(index.refusedFields[1], "b.txt");
    // The count tells all the fields of the line, seven in the second case, but no more than six
    // of them are kept.
    EXPECT_LE(index.refusedFields.size(), 6u);
  }
}

TEST(IndexListing, ASelfExtractorIsReadOnlyWhenAskedFor) {
  ArchiveBuilder b;
  b.File("a.txt", "hello");
  const std::string sfx = kbptest::SelfExtractor(std::string(3000, 'S'), b.Build());
  IndexListing plain, either;
  EXPECT_NE(Read(sfx, Layouts::PlainOnly, &plain), Error::None);
  ASSERT_EQ(Read(sfx, Layouts::PlainOrSelfExtractor, &either), Error::None);
  // The archive begins right after the 3000 bytes put in front of it.
  EXPECT_EQ(either.where.base, 3000);
  ASSERT_EQ(either.entries.size(), 1u);
  EXPECT_EQ(either.entries[0].path, "a.txt");

  // Neither: the plain reading's error.
  IndexListing none;
  const std::string junk(200, 'j');
  EXPECT_EQ(Read(junk, Layouts::PlainOrSelfExtractor, &none),
            Read(junk, Layouts::PlainOnly, &plain));
  EXPECT_NE(Read(junk, Layouts::PlainOrSelfExtractor, &none), Error::None);
}

TEST(IndexListing, ABlockOutsideTheFileIsFound) {
  ArchiveBuilder b;
  // The line is well formed, so the reading accepts it; only its offset of 999999 lies beyond this
  // small archive. The search has to pass over a file that lies inside and a folder without a
  // block.
  b.File("a.txt", "hello").Folder("d").Line("FILE|far.bin|999999|5|5|0");
  IndexListing index;
  ASSERT_EQ(Read(b.Build(), Layouts::PlainOnly, &index), Error::None);
  const IndexedEntry* outside = FirstBlockOutside(index);
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(outside->path, "far.bin");
}

}  // namespace
}  // namespace engine
