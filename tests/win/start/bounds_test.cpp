// The stub on archives that would make it run for minutes or act unlike the archiver: entry and
// index bombs end at once with the report, every index line gets the one verdict both programs
// share, and output paths longer than 260 characters are written.
#include <gtest/gtest.h>

#include <windows.h>

#include "ArchiveBuilder.h"
#include "IndexLineTable.h"
#include "StubSandbox.h"
#include "TestFiles.h"
#include "win32/File.h"

namespace kbptest {
namespace {

using Files = std::vector<std::string>;

TEST(StubBounds, AnEntryOfTheWrongSizeEndsTheRunAndIsNeverKept) {
  const std::string data = Pattern(3 * 102400 + 5, 21);
  const std::string block = Deflate(data);
  const std::string bomb = DeflateRepeated(1ull << 30);  // 1 GiB of zeros
  struct Case {
    const char* name;
    std::string block;
    uint64_t indexSize;
  } cases[] = {
      {"1 GiB behind index size 10", bomb, 10},
      {"one byte more than its index size", block, data.size() - 1},
      {"one byte short of its index size", block, data.size() + 1},
  };
  for (const Case& c : cases) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (existing ? ", over an existing file" : ""));
      ArchiveBuilder a;
      a.File("first.txt", "1");
      int64_t at = a.AppendRaw(c.block);
      a.Line("FILE|big.bin|" + std::to_string(at) + "|" + std::to_string(c.indexSize) + "|" +
             std::to_string(c.block.size()) + "|0.00 %");
      a.File("never.txt", "3");
      StubSandbox box;
      if (existing) {
        ASSERT_TRUE(WriteBytes(box.Out("big.bin"), "older"));
      }
      // Self-extractor and plain archive named on the command line alike.
      EXPECT_TRUE(Reported(box.RunSelfExtractor(a.Build()),
                           {"Data error", "Index line 2", "\"big.bin\""}));
      Files left = {"first.txt"};
      if (existing) left = {"big.bin", "first.txt"};
      EXPECT_EQ(box.Extracted(), left);
      if (existing) {
        EXPECT_EQ(ReadBytes(box.Out("big.bin")), std::optional<std::string>("older"));
      } else {
        StubSandbox plain;
        EXPECT_TRUE(Reported(plain.RunPlain(a.Build()), {"Data error", "\"big.bin\""}));
        EXPECT_EQ(plain.Extracted(), Files{"first.txt"});
      }
    }
  }
}

TEST(StubBounds, AnIndexPastItsBoundEndsTheRunAtOnce) {
  ArchiveBuilder one;
  one.File("a.txt", "aaaa");
  const std::string text = one.IndexText();
  struct Case {
    const char* name;
    std::string indexBlock;
    const char* kind;
  } cases[] = {
      {"1.5 GiB behind a short text",
       DeflateRepeated(3ull << 29, 0, Le32(uint32_t(text.size())) + text), "Data error"},
      {"a length of 1.5 GiB", DeflateRepeated(3ull << 29, 'x', Le32(3u << 29)), "Range error"},
      {"cut before its Adler-32", one.IndexBlock().substr(0, one.IndexBlock().size() - 4),
       "Truncated data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StubSandbox box;
    std::string archive = one.Body() + c.indexBlock + Trailer(c.indexBlock.size());
    EXPECT_TRUE(Reported(box.RunSelfExtractor(archive), {c.kind}));
    EXPECT_EQ(box.Extracted(), Files{});
  }
}

// Every line of the table shared with the archiver's tests, in an archive of its own behind a
// sound first entry: a sound line is acted on (a file written, a folder made), any other ends
// the run at that line with its kind of error.
TEST(StubBounds, TheSharedLineTable) {
  const std::string data = "line table";
  const std::string block = Deflate(data);
  const int64_t offset = static_cast<int64_t>(Deflate("1").size());
  for (const IndexLineCase& c :
       IndexLineCases(offset, int64_t(data.size()), int64_t(block.size()))) {
    SCOPED_TRACE(c.name + ": \"" + c.line + "\"");
    ArchiveBuilder a;
    a.File("first.txt", "1");
    ASSERT_EQ(a.AppendRaw(block), offset);
    a.Line(c.line);
    StubSandbox box;
    ChildResult r = box.RunSelfExtractor(a.Build());
    if (c.verdict == kbp::Error::None) {
      ASSERT_TRUE(Succeeded(r));
      if (c.kind == kbp::EntryKind::File) {
        EXPECT_EQ(box.Extracted(), (Files{c.path, "first.txt"}));
        EXPECT_EQ(ReadBytes(box.Out(c.path)), std::optional<std::string>(data));
      } else {
        EXPECT_EQ(box.Extracted(), (Files{c.path + "\\", "first.txt"}));
      }
    } else {
      const char* kind = c.verdict == kbp::Error::BadNumber ? "Number error" : "Index error";
      // The report names the line's path (its second field) where it has one.
      std::vector<std::string> parts = {kind, "Index line 2"};
      size_t bar = c.line.find('|');
      if (bar != std::string::npos) {
        size_t end = c.line.find('|', bar + 1);
        parts.push_back("\"" + c.line.substr(bar + 1, end == std::string::npos
                                                          ? std::string::npos
                                                          : end - bar - 1) + "\"");
      }
      EXPECT_TRUE(Reported(r, parts));
      EXPECT_EQ(box.Extracted(), Files{"first.txt"});
    }
  }
}

std::wstring Widened(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(StubBounds, AnOutputPathOfThreeHundredCharactersIsWritten) {
  StubSandbox box;
  // out\ + folders of 60 characters + the file name: 300 characters in all.
  std::string rel;
  while (box.outDir().size() + rel.size() + 61 < 300) rel += std::string(59, 'd') + "\\";
  rel += std::string(300 - box.outDir().size() - rel.size() - 4, 'f') + ".txt";
  ASSERT_EQ(box.outDir().size() + rel.size(), 300u);
  const std::string data = Pattern(150000, 31);
  ArchiveBuilder a;
  a.File(rel, data);
  a.File("short.txt", "s");
  ASSERT_TRUE(Succeeded(box.RunSelfExtractor(a.Build())));

  win::File f = win::File::OpenRead(Widened(box.outDir() + rel).c_str());
  ASSERT_TRUE(f.valid());
  std::string got(static_cast<size_t>(f.Size()), '\0');
  ASSERT_TRUE(got.empty() || f.Read(&got[0], got.size()));
  EXPECT_TRUE(got == data) << got.size() << " bytes";
  EXPECT_EQ(ReadBytes(box.Out("short.txt")), std::optional<std::string>("s"));
  f.Close();
  RemoveTree(box.outDir() + rel.substr(0, rel.find('\\')));
}

TEST(StubBounds, AnOutputPathPastTheUpperBoundIsRefused) {
  // Components of 200 characters, 2200 characters in all: past the 2048 the programs write.
  std::string rel;
  while (rel.size() < 2200) rel += std::string(199, 'k') + "\\";
  rel += "kbp-evil.txt";
  ArchiveBuilder a;
  a.File("before.txt", "1");
  a.File(rel, "too deep");
  a.File("after.txt", "3");
  StubSandbox box;
  EXPECT_TRUE(Reported(box.RunSelfExtractor(a.Build()),
                       {"1 entry was not extracted", "index line 2", "too long"}));
  EXPECT_EQ(box.Extracted(), (Files{"after.txt", "before.txt"}));
}

}  // namespace
}  // namespace kbptest
