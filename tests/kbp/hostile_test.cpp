// Archives that try to write where they may not, or to make more than they say: nothing is
// written outside the target folder, no link in it is followed, and no file is left under its
// name unless it is whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ArchiveBuilder.h"
#include "ArchiveIndex.h"
#include "KbpTestSupport.h"

namespace kbptest {
namespace {

// Every refused path is named on stderr with exit code 1, and the sound entry beside it is
// extracted; nothing appears outside the target.
TEST(KbpHostile, TraversalAndAbsolutePathsAreRefused) {
  const char* const paths[] = {
      "..\\escape.txt",
      "a\\..\\..\\escape.txt",
      "../escape.txt",
      "a/../../escape.txt",
      "\\escape.txt",
      "/tmp/escape.txt",
      "C:\\escape.txt",
      "C:escape.txt",
      "\\\\server\\share\\escape.txt",
      "a\\\\b.txt",
      "a\\.\\b.txt",
      "con",
      "nul.txt",
      "trailing.",
      "stream.txt:hidden",
      "ctl\x01.txt",
      "",
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    Scratch s;
    ArchiveBuilder a;
    a.File(path, "hostile").File("fine.txt", "fine");
    WriteFile(s / "t.kbp", a.Build());
    KbpResult r = RunKbp({"x", s / "t.kbp", "-C", s / "out/inner"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
    EXPECT_EQ(ListTree(s.path()),
              (std::vector<std::string>{"out/", "out/inner/", "out/inner/fine.txt", "t.kbp"}));
  }
}

// a -> a folder outside the target. The entry a\b.txt (and the folder line a\c) must not reach
// through it, and the link stays as it was.
TEST(KbpHostile, ALinkPlantedInTheTargetIsNotFollowed) {
  for (const char* planted : {"a", "deep/a"}) {
    SCOPED_TRACE(planted);
    Scratch s;
    MakeFolders(s / "outside");
    MakeFolders(s / "out/deep");
    ASSERT_EQ(::symlink((s / "outside").c_str(), (s / ("out/" + std::string(planted))).c_str()), 0);
    const std::string prefix = std::string(planted) == "a" ? "a" : "deep\\a";
    ArchiveBuilder a;
    a.File(prefix + "\\b.txt", "through the link").Folder(prefix + "\\c").File("ok.txt", "ok");
    WriteFile(s / "t.kbp", a.Build());
    KbpResult r = RunKbp({"x", s / "t.kbp", "-C", s / "out"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(ListTree(s / "outside").empty());
    EXPECT_EQ(ReadFile(s / "out/ok.txt"), "ok");
  }
}

// A link where the file itself goes is replaced by the file, not written through.
TEST(KbpHostile, ALinkInTheFilesPlaceIsReplacedNotWrittenThrough) {
  Scratch s;
  WriteFile(s / "victim.txt", "victim");
  MakeFolders(s / "out");
  ASSERT_EQ(::symlink((s / "victim.txt").c_str(), (s / "out/f.txt").c_str()), 0);
  ArchiveBuilder a;
  a.File("f.txt", "new");
  WriteFile(s / "t.kbp", a.Build());
  ASSERT_EQ(RunKbp({"x", s / "t.kbp", "-C", s / "out"}).exitCode, 0);
  EXPECT_EQ(ReadFile(s / "victim.txt"), "victim");
  EXPECT_EQ(ListTree(s / "out"), std::vector<std::string>{"f.txt"});
  EXPECT_EQ(ReadFile(s / "out/f.txt"), "new");
}

// Damaged entries end with exit code 2 and leave nothing under their names, nor a temporary
// file; a file that was there stays as it was. Entries small enough for one call and large ones
// (streamed) alike; the bombs inflate to far more than their index size.
TEST(KbpHostile, DamagedEntriesAndBombsLeaveNoFile) {
  const std::string small = Pattern(5000, 1), large = Pattern(20 << 20, 2);
  struct Case {
    const char* name;
    std::string block;
    int64_t size;
  };
  auto flipped = [](std::string b) {
    b[b.size() / 2] ^= 0x55;
    return b;
  };
  const std::string smallBlock = Deflate(small), largeBlock = Deflate(large);
  const Case cases[] = {
      {"a flipped byte, small", flipped(smallBlock), int64_t(small.size())},
      {"a flipped byte, large", flipped(largeBlock), int64_t(large.size())},
      {"cut short, small", smallBlock.substr(0, smallBlock.size() - 10), int64_t(small.size())},
      {"cut short, large", largeBlock.substr(0, largeBlock.size() - 10), int64_t(large.size())},
      {"a wrong Adler-32", smallBlock.substr(0, smallBlock.size() - 1) + "\x01",
       int64_t(small.size())},
      {"shorter than its index size", smallBlock, int64_t(small.size()) + 1},
      {"a bomb, small index size", DeflateRepeated(uint64_t(1) << 30), 1000},
      {"a bomb, large index size", DeflateRepeated(uint64_t(1) << 30), int64_t(40) << 20},
  };
  for (const Case& c : cases) {
    for (const char* command : {"x", "t"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + command);
      Scratch s;
      ArchiveBuilder a;
      a.File("before.txt", "before");
      const int64_t offset = a.AppendRaw(c.block);
      a.Line("FILE|victim.bin|" + std::to_string(offset) + "|" + std::to_string(c.size) + "|" +
             std::to_string(c.block.size()) + "|0.00 %");
      WriteFile(s / "t.kbp", a.Build());
      WriteFile(s / "out/victim.bin", "was here");
      // Run in the target folder, where a test would show anything it wrote.
      const bool extracting = std::string(command) == "x";
      KbpResult r = RunKbp({command, s / "t.kbp"}, s / "out");
      EXPECT_EQ(r.exitCode, 2) << r.err;
      EXPECT_NE(r.err.find("victim.bin"), std::string::npos) << r.err;
      EXPECT_EQ(ListTree(s / "out"), extracting
                                         ? (std::vector<std::string>{"before.txt", "victim.bin"})
                                         : std::vector<std::string>{"victim.bin"});
      EXPECT_EQ(ReadFile(s / "out/victim.bin"), "was here");
    }
  }
}

// Replacing puts a whole file in the old one's place; -k keeps what is there. A taken temporary
// name is not touched: the next one is used.
TEST(KbpHostile, ExistingFilesAreReplacedWholeOrKept) {
  Scratch s;
  ArchiveBuilder a;
  a.File("f.txt", "new").File("g.txt", "new g");
  WriteFile(s / "t.kbp", a.Build());
  WriteFile(s / "out/f.txt", "old");
  ASSERT_EQ(::chmod((s / "out/f.txt").c_str(), 0444), 0);  // read-only: replaced all the same
  WriteFile(s / "out/f.txt.part", "someone else's");
  ASSERT_EQ(RunKbp({"x", "-k", s / "t.kbp", "-C", s / "out"}).exitCode, 0);
  EXPECT_EQ(ReadFile(s / "out/f.txt"), "old");
  EXPECT_EQ(ReadFile(s / "out/g.txt"), "new g");
  ASSERT_EQ(RunKbp({"x", s / "t.kbp", "-C", s / "out"}).exitCode, 0);
  EXPECT_EQ(ReadFile(s / "out/f.txt"), "new");
  EXPECT_EQ(ReadFile(s / "out/f.txt.part"), "someone else's");
  EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"f.txt", "f.txt.part", "g.txt"}));
}

// An entry whose name is another entry's temporary name ("big.bin.part" beside "big.bin", as a
// download left half done often stands): while one worker writes big.bin under that name, the
// other must neither put its file in the same place nor lose it when big.bin fails.
TEST(KbpHostile, AnEntryNamedLikeAnotherOnesTemporaryFileKeepsBoth) {
  const std::string big = Noise(32 << 20, 7);
  std::string damaged = Deflate(big);
  damaged[damaged.size() / 2] ^= 0x55;
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "sound" : "big.bin damaged");
    Scratch s;
    ArchiveBuilder a;
    if (sound) {
      a.File("big.bin", big);
    } else {
      const int64_t offset = a.AppendRaw(damaged);
      a.Line("FILE|big.bin|" + std::to_string(offset) + "|" + std::to_string(big.size()) + "|" +
             std::to_string(damaged.size()) + "|0.00 %");
    }
    a.File("filler.txt", "filler").File("big.bin.part", "the other entry");
    WriteFile(s / "t.kbp", a.Build());
    KbpResult r = RunKbp({"x", "-j", "2", s / "t.kbp", "-C", s / "out"});
    EXPECT_EQ(r.exitCode, sound ? 0 : 2) << r.err;
    EXPECT_EQ(ReadFile(s / "out/big.bin.part"), "the other entry");
    if (sound) {
      EXPECT_TRUE(ReadFile(s / "out/big.bin") == big);
      EXPECT_EQ(ListTree(s / "out"),
                (std::vector<std::string>{"big.bin", "big.bin.part", "filler.txt"}));
    } else {
      EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"big.bin.part", "filler.txt"}));
    }
  }
}

// Names as long as a Linux file name may be (255 bytes) are written: the temporary name is cut
// short to fit, never inside a character, and several such names in one folder do not meet.
TEST(KbpHostile, NamesOfTheLongestLengthAreWritten) {
  std::string hangul;  // U+AC00 85 times: 170 bytes of code page 949, 255 bytes of UTF-8
  for (int i = 0; i < 85; ++i) hangul += "\xB0\xA1";
  std::string hangulUtf8;
  for (int i = 0; i < 85; ++i) hangulUtf8 += "\xEA\xB0\x80";
  const std::string ascii(255, 'a'), asciiTwin = std::string(254, 'a') + "b";
  Scratch s;
  ArchiveBuilder a;
  a.File(ascii, "ascii").File(asciiTwin, "twin").File("d\\" + hangul, "hangul");
  WriteFile(s / "t.kbp", a.Build());
  KbpResult r = RunKbp({"x", "-j", "2", s / "t.kbp", "-C", s / "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(s / ("out/" + ascii)), "ascii");
  EXPECT_EQ(ReadFile(s / ("out/" + asciiTwin)), "twin");
  EXPECT_EQ(ReadFile(s / ("out/d/" + hangulUtf8)), "hangul");
  EXPECT_EQ(ListTree(s / "out").size(), 4u);
}

// A file where a folder is to go, and a folder where a file is to go: named, exit code 1.
TEST(KbpHostile, WhatStandsInTheWayIsNamed) {
  Scratch s;
  ArchiveBuilder a;
  a.File("file\\inside.txt", "x").File("folder", "y").File("ok.txt", "ok");
  WriteFile(s / "t.kbp", a.Build());
  WriteFile(s / "out/file", "a file");
  MakeFolders(s / "out/folder");
  KbpResult r = RunKbp({"x", s / "t.kbp", "-C", s / "out"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("file/inside.txt"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("folder"), std::string::npos) << r.err;
  EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"file", "folder/", "ok.txt"}));
}

// An entry named like the archive, extracted into the archive's own folder (under another
// spelling of it, and with -k): the archive is never replaced while it is read.
TEST(KbpHostile, AnEntryNamedLikeTheArchiveIsRefused) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "-k" : "replacing");
    Scratch s;
    ArchiveBuilder a;
    a.File("t.kbp", "not the archive").File("ok.txt", "ok");
    const std::string archive = a.Build();
    WriteFile(s / "out/t.kbp", archive);
    std::vector<std::string> args = {"x", s / "out/t.kbp", "-C", s / "out/../out"};
    if (keep) args.push_back("-k");
    KbpResult r = RunKbp(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("t.kbp: not extracted: it would replace the archive being read"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(s / "out/t.kbp"), archive);
    EXPECT_EQ(ReadFile(s / "out/ok.txt"), "ok");
  }
}

// An extension block that was sound when the archive was opened and cannot be read again when
// the entries are gone through (the archive changed meanwhile) ends the entries with a reason:
// no entry is given without its real name or its link.
TEST(KbpHostile, AnExtensionBlockThatCannotBeReadAgainEndsTheEntries) {
  Scratch s;
  WriteFile(s / "in/a.txt", "a");
  ASSERT_EQ(RunKbp({"a", "-q", s / "t.kbp", s / "in"}).exitCode, 0);
  kbptool::Console console(true);
  kbptool::OpenedArchive archive;
  ASSERT_TRUE(kbptool::OpenArchive(s / "t.kbp", &archive, console));
  ASSERT_TRUE(archive.extensions);
  // The block's footer (its magic, 20 bytes before the index block) is overwritten.
  {
    posix::Fd fd(::open((s / "t.kbp").c_str(), O_WRONLY));
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(::pwrite(fd.get(), "XXXXXXXX", 8, archive.where.blockPos - 20), 8);
  }
  kbptool::ArchiveEntries entries(archive);
  kbptool::ListedEntry entry;
  EXPECT_FALSE(entries.Next(&entry));
  EXPECT_NE(entries.failure().find("the extension block cannot be read again"), std::string::npos)
      << entries.failure();
}

}  // namespace
}  // namespace kbptest
