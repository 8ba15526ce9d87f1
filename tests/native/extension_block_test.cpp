// The extension block: what a writer puts in it comes back to a reader that knows it, a reader
// that follows the index sees the archive unchanged, and a block that is damaged or lies is
// dropped whole.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

#include "ArchiveBuilder.h"
#include "archive/ExtensionBlock.h"
#include "archive/ExtensionStream.h"
#include "archive/Format.h"
#include "archive/IndexReader.h"

namespace kbp {
namespace {

using kbptest::ArchiveBuilder;

std::string Text(Span s) { return std::string(s.data, s.size); }

ArchiveBuilder ThreeEntries() {
  ArchiveBuilder b;
  b.Folder("_");
  b.File("_\\_.txt", "emoji");
  b.File("link", "target/file");
  return b;
}

// Reads the archive as a reader of the extension block does.
ExtensionState ReadBlock(const std::string& archive, ExtensionTable* table) {
  MemorySource src(archive.data(), archive.size());
  IndexLocation where;
  EXPECT_EQ(LocateIndex(src, Layout::Plain, &where), Error::None);
  ByteBuffer text;
  EXPECT_EQ(ReadIndexText(src, where, &text), Error::None);
  return table->Read(src, where, CountIndexLines(text));
}

// What the streamed reader says of the block, checked whole.
ExtensionState CheckStream(const std::string& archive) {
  MemorySource src(archive.data(), archive.size());
  IndexLocation where;
  EXPECT_EQ(LocateIndex(src, Layout::Plain, &where), Error::None);
  ExtensionStream stream;
  return stream.Check(src, where);
}

// What a reader that follows only the index gets: each line and each file's bytes.
std::string IndexOnlyView(const std::string& archive, Layout layout = Layout::Plain) {
  MemorySource src(archive.data(), archive.size());
  IndexLocation where;
  if (LocateIndex(src, layout, &where) != Error::None) return "no index";
  ByteBuffer text;
  if (ReadIndexText(src, where, &text) != Error::None) return "no index text";
  std::string view;
  LineReader lines(text);
  Span line;
  while (lines.Next(&line)) {
    IndexEntry entry;
    if (ParseIndexLine(line, &entry) != Error::None) return "bad line";
    view += Text(line) + "\n";
    if (entry.kind != EntryKind::File) continue;
    ByteBuffer block, data;
    if (ReadEntryBlock(src, where, entry.offset, entry.stored, &block) != Error::None ||
        InflateEntry(block.data(), block.size(), entry.size, &data) != Error::None)
      return "bad entry";
    view += std::string(reinterpret_cast<const char*>(data.data()), data.size()) + "\n";
  }
  return view;
}

ExtensionWriter AllKinds() {
  ExtensionWriter w;
  const std::string name = "\xF0\x9F\x98\x80/\xF0\x9F\x98\x80.txt";  // emoji folder and file
  w.AddTime(0, 132000000000000000ull);
  w.AddAttributes(0, kAttributeHidden | 0x10 /* folder bit, not kept */);
  w.AddRealName(0, "\xF0\x9F\x98\x80", 4);
  w.AddTime(1, 132000000012345678ull);
  w.AddAttributes(1, kAttributeReadOnly | kAttributeArchive, 0755);
  w.AddRealName(1, name.data(), name.size());
  w.AddRecord(1, 200, "later", 5);  // a kind of a later writer
  const std::string pieces = kbptest::Le32(1 << 20) + kbptest::Le32(2) + kbptest::Le32(1000) +
                             kbptest::Le32(7);
  w.AddPieces(1, reinterpret_cast<const uint8_t*>(pieces.data()), pieces.size());
  w.AddLinkTarget(2, "target/file", 11);
  w.AddTime(10000, 1);  // a line the index does not have
  return w;
}

TEST(ExtensionBlock, RoundTripsEveryKind) {
  ArchiveBuilder b = ThreeEntries();
  const std::string archive = b.Build(kbptest::ExtensionBlockOf(AllKinds()));
  ExtensionTable table;
  ASSERT_EQ(ReadBlock(archive, &table), ExtensionState::Present);

  const EntryExtras* folder = table.For(0);
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->hasTime && folder->hasAttributes);
  EXPECT_FALSE(folder->hasMode);
  EXPECT_EQ(folder->time, 132000000000000000ull);
  EXPECT_EQ(folder->attributes, kAttributeHidden);
  EXPECT_EQ(Text(folder->realName), "\xF0\x9F\x98\x80");

  const EntryExtras* file = table.For(1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->time, 132000000012345678ull);
  EXPECT_EQ(file->attributes, kAttributeReadOnly | kAttributeArchive);
  EXPECT_TRUE(file->hasMode);
  EXPECT_EQ(file->mode, 0755u);
  EXPECT_EQ(Text(file->realName), "\xF0\x9F\x98\x80/\xF0\x9F\x98\x80.txt");
  EXPECT_TRUE(file->linkTarget.empty());
  EXPECT_EQ(Text(file->pieces), kbptest::Le32(1 << 20) + kbptest::Le32(2) + kbptest::Le32(1000) +
                                    kbptest::Le32(7));

  const EntryExtras* link = table.For(2);
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(link->hasTime);
  EXPECT_EQ(Text(link->linkTarget), "target/file");
  EXPECT_EQ(table.For(3), nullptr);
  EXPECT_EQ(table.For(10000), nullptr);

  // The streamed reader, in step with the lines, gives the same records. (`archive` is read
  // through its source for as long as the stream is.)
  ExtensionStream stream;
  MemorySource src(archive.data(), archive.size());
  IndexLocation where;
  ASSERT_EQ(LocateIndex(src, Layout::Plain, &where), Error::None);
  ASSERT_EQ(stream.Check(src, where), ExtensionState::Present);
  ASSERT_TRUE(stream.Begin(src, where));
  for (size_t line = 0; line < 4; ++line) {
    SCOPED_TRACE(line);
    const EntryExtras* streamed = stream.For(line);
    const EntryExtras* held = table.For(line);
    ASSERT_EQ(streamed == nullptr, held == nullptr);
    if (!held) continue;
    EXPECT_EQ(streamed->hasTime, held->hasTime);
    EXPECT_EQ(streamed->time, held->time);
    EXPECT_EQ(streamed->attributes, held->attributes);
    EXPECT_EQ(streamed->mode, held->mode);
    EXPECT_EQ(Text(streamed->realName), Text(held->realName));
    EXPECT_EQ(Text(streamed->linkTarget), Text(held->linkTarget));
    EXPECT_EQ(Text(streamed->pieces), Text(held->pieces));
  }
}

TEST(ExtensionBlock, ReaderOfTheIndexSeesTheSameArchive) {
  ArchiveBuilder b = ThreeEntries();
  const std::string with = b.Build(kbptest::ExtensionBlockOf(AllKinds()));
  const std::string without = b.Build();
  ASSERT_NE(with.size(), without.size());
  EXPECT_EQ(IndexOnlyView(with), IndexOnlyView(without));
  EXPECT_NE(IndexOnlyView(with).find("target/file"), std::string::npos);
  // Also behind a stub, where the offsets are relative to the archive.
  EXPECT_EQ(IndexOnlyView(kbptest::SelfExtractor("MZstub", with), Layout::SelfExtractor),
            IndexOnlyView(without));
}

TEST(ExtensionBlock, ArchiveWithoutItHasNone) {
  ExtensionTable table;
  EXPECT_EQ(ReadBlock(ThreeEntries().Build(), &table), ExtensionState::Absent);
  EXPECT_EQ(table.For(0), nullptr);
  EXPECT_EQ(ReadBlock(ArchiveBuilder().Build(), &table), ExtensionState::Absent);
}

// The footer is the last 20 bytes in front of the index block.
std::string WithFooter(const std::string& stream, uint64_t length, uint32_t crc) {
  return stream + std::string(reinterpret_cast<const char*>(kExtensionMagic), 8) +
         kbptest::Le64(length) + kbptest::Le32(crc);
}

uint32_t Crc(const std::string& s) {
  return static_cast<uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

std::string Record(uint32_t line, uint8_t kind, const std::string& payload) {
  return kbptest::Le32(line) + std::string(1, char(kind)) +
         kbptest::Le32(static_cast<uint32_t>(payload.size())) + payload;
}

std::string Sound(const std::string& content) {
  std::string stream = kbptest::Deflate(content);
  return WithFooter(stream, stream.size(), Crc(stream));
}

TEST(ExtensionBlock, HostileBlocksAreDroppedWhole) {
  const std::string good = kbptest::Le32(1) + Record(0, kExtensionTime, kbptest::Le64(5));
  const std::string stream = kbptest::Deflate(good);
  struct Case {
    const char* name;
    std::string block;
  };
  const Case cases[] = {
      {"length passes the archive's start", WithFooter(stream, 1u << 30, Crc(stream))},
      {"length of 2^64 - 1", WithFooter(stream, UINT64_MAX, Crc(stream))},
      {"length short of the stream", WithFooter(stream, stream.size() - 3,
                                                Crc(stream.substr(3)))},
      {"bad CRC", WithFooter(stream, stream.size(), Crc(stream) ^ 1)},
      {"not a zlib stream", WithFooter("garbage!", 8, Crc("garbage!"))},
      {"huge count", Sound(kbptest::Le32(0xFFFFFFFF) + Record(0, kExtensionTime,
                                                               kbptest::Le64(5)))},
      {"record length passes the content", Sound(kbptest::Le32(1) + kbptest::Le32(0) + "\x01" +
                                                 kbptest::Le32(0x7FFFFFFF) + "12345678")},
      {"record header cut", Sound(kbptest::Le32(1) + std::string(3, 0))},
      {"time of 4 bytes", Sound(kbptest::Le32(1) + Record(0, kExtensionTime, "1234"))},
      {"attributes of 5 bytes", Sound(kbptest::Le32(1) + Record(0, kExtensionAttributes,
                                                                  "12345"))},
      {"empty real name", Sound(kbptest::Le32(1) + Record(0, kExtensionRealName, ""))},
      {"real name past the longest payload",
       Sound(kbptest::Le32(1) +
             Record(0, kExtensionRealName, std::string(kMaxExtensionPayload + 1, 'n')))},
      {"piece map of 4 bytes", Sound(kbptest::Le32(1) + Record(0, kExtensionPieces, "1234"))},
      {"piece map of 10 bytes",
       Sound(kbptest::Le32(1) + Record(0, kExtensionPieces, "1234567890"))},
      {"piece map past the longest payload",
       Sound(kbptest::Le32(1) +
             Record(0, kExtensionPieces, std::string(kMaxExtensionPayload + 4, 0)))},
      {"bytes after the last record", Sound(good + "x")},
      {"no count", Sound("ab")},
      // Inflates to 96 MiB from a few bytes: past the bound of an archive this small (64 MiB and
      // a little).
      {"bomb", [] {
         std::string bomb = kbptest::DeflateRepeated(96u << 20, 0, kbptest::Le32(0));
         return WithFooter(bomb, bomb.size(), Crc(bomb));
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveBuilder b = ThreeEntries();
    const std::string archive = b.Build(c.block);
    ExtensionTable table;
    EXPECT_EQ(ReadBlock(archive, &table), ExtensionState::Damaged);
    EXPECT_EQ(table.For(0), nullptr);
    EXPECT_EQ(CheckStream(archive), ExtensionState::Damaged);
    // The entries are all there for the index's reader.
    EXPECT_EQ(IndexOnlyView(archive), IndexOnlyView(b.Build()));
  }
  // The same block with its lengths told right is read.
  ExtensionTable table;
  ASSERT_EQ(ReadBlock(ThreeEntries().Build(Sound(good)), &table), ExtensionState::Present);
  EXPECT_EQ(table.For(0)->time, 5u);
}

// What only a reader in step with the lines refuses: records that go back to an earlier line.
// Records of one line and lines skipped are read.
TEST(ExtensionBlock, StreamedReaderTakesRecordsInLineOrderOnly) {
  const std::string inOrder =
      kbptest::Le32(4) + Record(0, kExtensionTime, kbptest::Le64(1)) +
      Record(0, kExtensionRealName, "first") + Record(0, kExtensionRealName, "later") +
      Record(2, kExtensionLinkTarget, "t");
  ExtensionStream stream;
  const std::string archive = ThreeEntries().Build(Sound(inOrder));
  MemorySource src(archive.data(), archive.size());
  IndexLocation where;
  ASSERT_EQ(LocateIndex(src, Layout::Plain, &where), Error::None);
  ASSERT_EQ(stream.Check(src, where), ExtensionState::Present);
  ASSERT_TRUE(stream.Begin(src, where));
  const EntryExtras* first = stream.For(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->time, 1u);
  EXPECT_EQ(Text(first->realName), "later");
  EXPECT_EQ(stream.For(1), nullptr);
  const EntryExtras* link = stream.For(2);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(Text(link->linkTarget), "t");
  EXPECT_EQ(stream.For(3), nullptr);

  const std::string backwards = kbptest::Le32(2) + Record(1, kExtensionTime, kbptest::Le64(1)) +
                                Record(0, kExtensionTime, kbptest::Le64(2));
  const std::string archiveBackwards = ThreeEntries().Build(Sound(backwards));
  ExtensionTable table;
  EXPECT_EQ(ReadBlock(archiveBackwards, &table), ExtensionState::Present);  // the held reader
  EXPECT_EQ(CheckStream(archiveBackwards), ExtensionState::Damaged);
}

TEST(ExtensionBlock, FooterInFrontOfTheArchiveIsNotLookedAt) {
  // A self-extractor whose stub ends in something like a footer: the archive has no room for
  // one in front of its index.
  ArchiveBuilder empty;
  const std::string archive = empty.Build();
  const std::string sfx = kbptest::SelfExtractor(Sound(kbptest::Le32(0)), archive);
  MemorySource src(sfx.data(), sfx.size());
  IndexLocation where;
  ASSERT_EQ(LocateIndex(src, Layout::SelfExtractor, &where), Error::None);
  ExtensionTable table;
  EXPECT_EQ(table.Read(src, where, 0), ExtensionState::Absent);
}

TEST(ExtensionBlock, Times) {
  EXPECT_EQ(TimeFromUnix(0, 0), 116444736000000000ull);
  EXPECT_EQ(TimeFromUnix(1, 999999999), 116444736019999999ull);
  EXPECT_EQ(TimeFromUnix(-11644473600 - 1, 0), 0u);  // before 1601
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
  TimeToUnix(TimeFromUnix(1700000000, 123456700), &seconds, &nanoseconds);
  EXPECT_EQ(seconds, 1700000000);
  EXPECT_EQ(nanoseconds, 123456700u);
  TimeToUnix(0, &seconds, &nanoseconds);
  EXPECT_EQ(seconds, -11644473600);
}

}  // namespace
}  // namespace kbp
