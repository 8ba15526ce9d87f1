// Compression runs without a window: the archive is the same for any number of workers, rows
// and messages come in row order, cancel, failures in the middle, rows added during a run.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "CompressRunFixture.h"
#include "archiver/runs/CompressRun.h"
#include "archiver/text/FormatByteSize.h"
#include "archiver/text/Messages.h"
#include "PipelineTestSupport.h"
#include "archiver/text/RunTexts.h"
#include "TestFiles.h"
#include "archive/Format.h"
#include "win32/Paths.h"
#include "win32/Text.h"

namespace test {
namespace {

// 압축하지 못한 파일: and 개
const char kBytesLeftOut[] =
    "\xbe\xd0\xc3\xe0\xc7\xcf\xc1\xf6\x20\xb8\xf8\xc7\xd1\x20\xc6\xc4\xc0\xcf\x3a\x20";
const char kBytesPieces[] = "\xb0\xb3";
// 압축해제 완료 and 압축을 풀지 못한 항목:
const char kBytesExtractDone[] = "\xbe\xd0\xc3\xe0\xc7\xd8\xc1\xa6\x20\xbf\xcf\xb7\xe1";
const char kBytesNotExtracted[] =
    "\xbe\xd0\xc3\xe0\xc0\xbb\x20\xc7\xae\xc1\xf6\x20\xb8\xf8\xc7\xd1\x20\xc7\xd7\xb8\xf1\x3a\x20";

TEST(RunTexts, EndingsWithACountAreCodePage949Bytes) {
  EXPECT_EQ(archiver::CompressDoneText(0), kBytesCompressDone);
  EXPECT_EQ(archiver::CompressDoneText(7),
            std::string(kBytesCompressDone) + "\r\n" + kBytesLeftOut + "7" + kBytesPieces);
  EXPECT_EQ(archiver::ExtractDoneText(0), kBytesExtractDone);
  EXPECT_EQ(archiver::ExtractDoneText(12),
            std::string(kBytesExtractDone) + "\r\n" + kBytesNotExtracted + "12" + kBytesPieces);
}

// Blocks are appended in row order whatever the number of workers: the archive is byte for
// byte the same. A slow text file first makes the other workers run ahead of it, and a file of
// noise behind it spills past its first megabyte into a temporary file.
TEST_F(CompressRunTest, ArchiveIsTheSameForOneTwoAndFourWorkers) {
  std::vector<CompressEntry> rows;
  std::vector<std::pair<std::string, std::string>> files = {
      {"d\\big.txt", TextBytes(6 << 20, 1)},
      {"d\\noise.bin", NoiseBytes(3 << 20, 2)},
      {"d\\empty.txt", ""},
      {"d\\small.txt", std::string(1000, 'x')},
      {"d\\c102400.bin", TextBytes(102400, 3)},
      {"d\\c102401.bin", TextBytes(102401, 4)},
      {"d\\\xc7\xd1\xb1\xdb.txt", "korean"},  // 한글.txt
  };
  for (int i = 0; i < 20; ++i)
    files.push_back({"d\\many\\f" + std::to_string(i) + ".txt", TextBytes(5000 + i, 10 + i)});
  tree->Folder("d");
  rows.push_back(Row("d"));
  for (auto& f : files) {
    tree->File(f.first, f.second);
    rows.push_back(Row(f.first));
  }
  rows.push_back(Row("d\\many"));  // a folder row after its files: its line comes there
  const size_t rowCount = rows.size();

  std::string first;
  for (size_t workers : {1u, 2u, 4u}) {
    SCOPED_TRACE(workers);
    DeleteFileW(Wide(ArchivePath()).c_str());
    Outcome out = Compress(rows, workers);
    EXPECT_EQ(out.workers, workers);
    std::string bytes = ReadFileBytes(ArchivePath());
    EXPECT_EQ(out.archiveBytes, static_cast<int64_t>(bytes.size()));
    if (first.empty()) {
      first = bytes;
    } else {
      EXPECT_TRUE(bytes == first) << "the archive differs from the one-worker run";
    }
    ReadArchive archive = ReadArchiveFile(ArchivePath());
    ASSERT_TRUE(archive.ok) << archive.problem;
    ASSERT_EQ(archive.entries.size(), rowCount);
    EXPECT_EQ(archive.entries[0].kind, "DIRECTORY");
    for (size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(archive.entries[i + 1].path, files[i].first);
      EXPECT_TRUE(archive.entries[i + 1].content == files[i].second) << files[i].first;
    }
    EXPECT_EQ(archive.entries.back().path, "d\\many");

    // Every row finishes once, in row order; the run ends with the box, Explorer, closing.
    std::vector<size_t> done = out.DoneRows();
    ASSERT_EQ(done.size(), rowCount);
    for (size_t i = 0; i < done.size(); ++i) EXPECT_EQ(done[i], i);
    EXPECT_EQ(out.Boxes(), std::vector<std::string>{kBytesCompressDone});
    ASSERT_GE(out.events.size(), 3u);
    const RunEvent* end = &out.events[out.events.size() - 3];
    EXPECT_EQ(end[0].kind, RunEvent::Explorer);
    EXPECT_EQ(Narrow(end[0].parameters), tree->Path("out\\"));
    EXPECT_EQ(Narrow(end[0].folder), tree->Path("out\\"));
    EXPECT_EQ(end[1].kind, RunEvent::Close);
    EXPECT_EQ(end[2].kind, RunEvent::Ended);
    // The row texts of one file.
    for (const RunEvent& e : out.events) {
      if (e.kind == RunEvent::RowText && e.row == 3 && e.sub == archiver::kSubSize) {
        EXPECT_EQ(e.text, "size / 8.00 Bytes");
      }
    }
    ASSERT_FALSE(out.gauges.empty());
    EXPECT_EQ(out.gauges.back(), 100);
    // No spill is left behind.
    EXPECT_EQ(kbptest::ListTree(tree->Path("out\\")), std::vector<std::string>{"result.kbp"});
  }
}

// Cancel before the first block is done, in the middle and after the last row: the archive
// keeps the blocks appended so far (no index, no trailer). The box's count is the big row's
// stream so far, or 0 when its worker had not taken it yet (exactly: the next test).
TEST_F(CompressRunTest, CancelBeforeTheFirstInTheMiddleAndAfterTheLastRow) {
  const std::string small = TextBytes(20000, 11);
  tree->File("c\\1-small.txt", small);
  tree->File("c\\2-big.txt", TextBytes(8 << 20, 12));
  tree->File("c\\3-last.txt", "last");
  const std::string smallBlock = DeflateBytes(small);
  struct Case {
    const char* name;
    bool bigFirst;
    // Cancels when this event comes (row done, or the end's box).
    std::function<bool(const RunEvent&)> when;
    std::string archive;  // expected bytes; empty: a whole archive
    std::string box;      // kBytesCancelled: that and a count
  };
  const std::vector<Case> cases = {
      {"before the first", true, [](const RunEvent& e) { return e.kind == RunEvent::RowText; },
       "", kBytesCancelled},
      {"in the middle", false,
       [](const RunEvent& e) {
         return e.kind == RunEvent::RowText && e.row == 0 && e.sub == archiver::kSubStatus &&
                e.text != kBytesCompressing;
       },
       smallBlock, kBytesCancelled},
      {"after the last", false, [](const RunEvent& e) { return e.kind == RunEvent::Message; }, "",
       kBytesCompressDone},
  };
  for (const Case& c : cases) {
    for (size_t workers : {1u, 2u}) {
      SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
      std::vector<CompressEntry> rows;
      if (c.bigFirst) rows.push_back(Row("c\\2-big.txt"));
      rows.push_back(Row("c\\1-small.txt"));
      if (!c.bigFirst) rows.push_back(Row("c\\2-big.txt"));
      rows.push_back(Row("c\\3-last.txt"));
      Outcome out = Compress(rows, workers, [&](CompressRun& run, const RunEvent& e) {
        if (c.when(e)) run.Cancel();
      });
      const std::vector<std::string> boxes = out.Boxes();
      ASSERT_EQ(boxes.size(), 1u);
      if (c.box == kBytesCancelled) {
        ASSERT_EQ(boxes[0].rfind(kBytesCancelled, 0), 0u) << boxes[0];
        const std::string count = boxes[0].substr(std::strlen(kBytesCancelled));
        EXPECT_FALSE(count.empty());
        EXPECT_EQ(count.find_first_not_of("0123456789"), std::string::npos) << count;
      } else {
        EXPECT_EQ(boxes[0], c.box);
      }
      std::string bytes = ReadFileBytes(ArchivePath());
      if (c.box == kBytesCompressDone) {
        EXPECT_TRUE(out.Has(RunEvent::Close));
        EXPECT_TRUE(ReadArchiveFile(ArchivePath()).ok);
      } else {
        EXPECT_FALSE(out.Has(RunEvent::Close));
        EXPECT_FALSE(out.Has(RunEvent::Explorer));
        EXPECT_TRUE(bytes == c.archive) << bytes.size() << " bytes";
      }
      EXPECT_EQ(out.events.back().kind, RunEvent::Ended);
      EXPECT_EQ(kbptest::ListTree(tree->Path("out\\")), std::vector<std::string>{"result.kbp"});
    }
  }
}

// The cancel box gives the bytes of the head row's block as far as it was deflated: none when
// the cancel came before the file's one call (here: while the file was read), the whole block a
// run writes for the file when the call had ended (here: as the block's first bytes went into
// the archive). Neither the archive's length (a row in front has its block there) nor a row
// under way ahead counts, and nothing of the head row stays in the archive.
TEST_F(CompressRunTest, CancelCountsTheHeadRowsBlockAsFarAsItWasDeflated) {
  tree->File("c\\0-first.txt", TextBytes(30000, 40));
  tree->File("c\\1-head.txt", TextBytes(3 << 20, 41));
  tree->File("c\\2-ahead.txt", TextBytes(8 << 20, 42));
  // The block a run writes for a file alone.
  auto storedAlone = [&](const std::string& relative) -> int64_t {
    EXPECT_EQ(Compress({Row(relative)}, 1).Boxes(), std::vector<std::string>{kBytesCompressDone});
    const ReadArchive alone = ReadArchiveFile(ArchivePath());
    EXPECT_TRUE(alone.ok) << alone.problem;
    return alone.entries.size() == 1 ? std::stoll(alone.entries[0].stored) : -1;
  };
  const int64_t firstBlock = storedAlone("c\\0-first.txt");
  const int64_t headBlock = storedAlone("c\\1-head.txt");
  ASSERT_GT(firstBlock, 0);
  ASSERT_GT(headBlock, 0);

  const std::wstring headSource = Wide(tree->Path("c\\1-head.txt"));
  struct Case {
    bool firstRow;  // a small row in front, whose block is in the archive before the cancel
    size_t workers;
    bool afterTheCall;  // else while the head row's file is read
  } cases[] = {{false, 1, false}, {false, 2, false}, {true, 1, false},
               {false, 1, true},  {false, 2, true},  {true, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.firstRow ? "after a first row" : "head row first") +
                 ", workers " + std::to_string(c.workers) +
                 (c.afterTheCall ? ", after the call" : ", during the read"));
    const int64_t headOffset = c.firstRow ? firstBlock : 0;
    readCheck = [&](const std::wstring& source, int64_t, size_t) -> DWORD {
      if (!c.afterTheCall && source == headSource) running->Cancel();
      return 0;
    };
    std::vector<CompressEntry> rows;
    if (c.firstRow) rows.push_back(Row("c\\0-first.txt"));
    rows.push_back(Row("c\\1-head.txt"));
    rows.push_back(Row("c\\2-ahead.txt"));
    Outcome out = Compress(rows, c.workers, nullptr, [&](int64_t position, size_t) -> DWORD {
      if (c.afterTheCall && position == headOffset) running->Cancel();
      return 0;
    });
    const std::string count = std::to_string(c.afterTheCall ? headBlock : 0);
    EXPECT_EQ(out.Boxes(), std::vector<std::string>{kBytesCancelled + count});
    EXPECT_EQ(ReadFileBytes(ArchivePath()).size(), static_cast<size_t>(out.archiveBytes));
    EXPECT_EQ(out.archiveBytes, headOffset) << "nothing of the head row stays";
  }
  readCheck = nullptr;
}

// A file that cannot be read is reported in its place and left out; the run goes on. The
// first five such files get a box, later ones are counted in the last box.
TEST_F(CompressRunTest, FilesThatCannotBeReadAreReportedInRowOrderAndCounted) {
  std::vector<CompressEntry> rows;
  std::vector<HANDLE> locks;
  std::vector<std::string> lockedPaths;
  for (int i = 0; i < 8; ++i) {
    std::string name = "f\\" + std::to_string(i) + ".txt";
    std::string path = tree->File(name, TextBytes(30000, 50 + i));
    rows.push_back(Row(name));
    if (i == 0 || i == 7) continue;  // the first and the last are read
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    locks.push_back(h);
    lockedPaths.push_back(path);
  }
  Outcome out = Compress(rows, 2);
  for (HANDLE h : locks) CloseHandle(h);

  std::vector<std::string> boxes = out.Boxes();
  ASSERT_EQ(boxes.size(), 6u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(boxes[i].rfind("Cannot open file \"" + lockedPaths[i] + "\". ", 0), 0u) << boxes[i];
  EXPECT_EQ(boxes[5], archiver::CompressDoneText(6));
  // The first box comes after row 0 is done and before row 7 is.
  size_t firstBox = 0, row0 = 0, row7 = 0;
  for (size_t i = 0; i < out.events.size(); ++i) {
    const RunEvent& e = out.events[i];
    if (e.kind == RunEvent::Error && !firstBox) firstBox = i;
    if (e.kind == RunEvent::RowText && e.sub == archiver::kSubStatus && e.text != kBytesCompressing)
      (e.row == 0 ? row0 : row7) = i;
  }
  EXPECT_LT(row0, firstBox);
  EXPECT_LT(firstBox, row7);
  ReadArchive archive = ReadArchiveFile(ArchivePath());
  ASSERT_TRUE(archive.ok) << archive.problem;
  ASSERT_EQ(archive.entries.size(), 2u);
  EXPECT_EQ(archive.entries[0].path, "f\\0.txt");
  EXPECT_EQ(archive.entries[1].path, "f\\7.txt");
}

// A file that vanishes after it was listed (a sync client or a build removed it) is a file that
// could not be compressed: reported, counted, no line, and never a folder line. A folder that
// vanished keeps its line. The archive is byte for byte the one the other rows give alone.
TEST_F(CompressRunTest, AFileThatVanishesAfterTheListingIsReportedAndGetsNoLine) {
  tree->File("src\\a.txt", TextBytes(200000, 61));
  tree->File("src\\b.txt", TextBytes(3000, 62));
  tree->Folder("src\\gone");
  const std::string victim = tree->File("src\\zsub\\victim.txt", "victim");
  tree->File("src\\zsub\\after.txt", TextBytes(5000, 63));
  std::vector<CompressEntry> others = {Row("src\\a.txt"), Row("src\\b.txt"), Row("src\\gone"),
                                       Row("src\\zsub"), Row("src\\zsub\\after.txt")};
  std::vector<CompressEntry> all = others;
  all.insert(all.begin() + 4, Row("src\\zsub\\victim.txt"));

  ASSERT_EQ(Compress(others, 1).Boxes(), std::vector<std::string>{kBytesCompressDone});
  // The blocks, the index and the trailer; the extension block holds the folders' times, which
  // the removals below change.
  auto withoutExtensionBlock = [&] {
    const std::string bytes = ReadFileBytes(ArchivePath());
    const ReadArchive archive = ReadArchiveFile(ArchivePath());
    EXPECT_TRUE(archive.ok && archive.extensionBytes > 0) << archive.problem;
    const size_t block = static_cast<size_t>(archive.indexBlockPos - archive.extensionBytes);
    return bytes.substr(0, block) + bytes.substr(static_cast<size_t>(archive.indexBlockPos));
  };
  const std::string expected = withoutExtensionBlock();

  ASSERT_TRUE(DeleteFileW(Wide(victim).c_str()));
  ASSERT_TRUE(RemoveDirectoryW(Wide(tree->Path("src\\gone")).c_str()));
  for (size_t workers : {1u, 2u}) {
    SCOPED_TRACE(workers);
    DeleteFileW(Wide(ArchivePath()).c_str());
    Outcome out = Compress(all, workers);
    std::vector<std::string> boxes = out.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("Cannot open file \"" + victim + "\". ", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[1], archiver::CompressDoneText(1));
    EXPECT_TRUE(withoutExtensionBlock() == expected) << "the other rows differ";
    ReadArchive archive = ReadArchiveFile(ArchivePath());
    ASSERT_TRUE(archive.ok) << archive.problem;
    ASSERT_EQ(archive.entries.size(), 5u);
    EXPECT_EQ(archive.entries[2].kind, "DIRECTORY");
    EXPECT_EQ(archive.entries[2].path, "src\\gone");
  }
}

// A write to the archive that fails (through the write seam) ends the run with its error; the
// archive is closed and no temporary file stays.
TEST_F(CompressRunTest, WriteThatFailsEndsTheRunWithItsError) {
  for (const char* file : {"w\\a.txt", "w\\b.txt", "w\\c.txt"})
    tree->File(file, NoiseBytes(2 << 20, 60));
  for (size_t workers : {1u, 2u}) {
    SCOPED_TRACE(workers);
    Outcome out = Compress({Row("w\\a.txt"), Row("w\\b.txt"), Row("w\\c.txt")}, workers, nullptr,
                           [](int64_t position, size_t) -> DWORD {
                             return position > (3 << 20) ? ERROR_DISK_FULL : 0;
                           });
    std::vector<std::string> boxes = out.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Cannot write file \"" + ArchivePath() + "\". ", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[0].back(), '.');
    EXPECT_EQ(out.events.back().kind, RunEvent::Ended);
    EXPECT_FALSE(out.Has(RunEvent::Close));
    EXPECT_EQ(kbptest::ListTree(tree->Path("out\\")), std::vector<std::string>{"result.kbp"});
    EXPECT_TRUE(DeleteFileW(Wide(ArchivePath()).c_str()));
  }
}

TEST_F(CompressRunTest, RowsAddedDuringARunAreCompressed) {
  tree->File("big.txt", TextBytes(4 << 20, 21));
  tree->File("late1.txt", "dropped while the first file was compressed");
  tree->Folder("late-folder");
  CompressSettings settings;
  settings.archivePath = Wide(ArchivePath());
  settings.workers = 2;
  CompressRun run(settings, {Row("big.txt")});
  run.Start();
  EXPECT_TRUE(run.Add({Row("late1.txt"), Row("late-folder")}));
  std::vector<RunEvent> events;
  archiver::DriveToEnd(run, [&](const RunEvent& e) { events.push_back(e); });
  // The run has passed its last row: a later drop is only listed.
  EXPECT_FALSE(run.Add({Row("late1.txt")}));
  ReadArchive archive = ReadArchiveFile(ArchivePath());
  ASSERT_TRUE(archive.ok) << archive.problem;
  ASSERT_EQ(archive.entries.size(), 3u);
  EXPECT_EQ(archive.entries[1].content, "dropped while the first file was compressed");
  EXPECT_EQ(archive.entries[2].kind, "DIRECTORY");
}

}  // namespace
}  // namespace test
