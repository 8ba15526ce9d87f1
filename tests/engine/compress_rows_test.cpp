// The compression engine over files in memory: row order and identical archives for any number
// of workers, large files shared by the workers, rows ahead in scratch files, the limits on
// running ahead, cancel at every stage, and failures (a read, a write, an exception).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <stdexcept>

#include "EngineTestSupport.h"
#include "archive/ArchiveTail.h"
#include "archive/ByteSource.h"
#include "archive/DecimalText.h"
#include "archive/ExtensionBlock.h"
#include "archive/IndexReader.h"
#include "archive/PieceMap.h"
#include "archive/WholeInflate.h"

namespace enginetest {
namespace {

using engine::CommittedRow;
using engine::CompressEnding;
using engine::CompressRows;
using engine::CompressSettings;

struct Result {
  std::string archive;
  CompressEnding ending;
};

Result Compress(RecordingFrontEnd& frontEnd, CompressSettings settings,
                const std::function<void(CompressRows&)>& beforeStart = nullptr) {
  MemoryArchive archive;
  CompressRows run(frontEnd, archive, settings, frontEnd.Listed());
  if (beforeStart) beforeStart(run);
  run.Start();
  while (!run.WaitEnded(std::chrono::milliseconds(100))) {
  }
  run.Join();
  EXPECT_EQ(frontEnd.endings, 1);
  EXPECT_EQ(run.ArchiveBytes(), static_cast<int64_t>(archive.bytes.size()));
  return {archive.bytes, frontEnd.ending};
}

CompressSettings Settings(size_t workers) {
  CompressSettings s;
  s.workers = workers;
  s.layout = SmallPieces();
  return s;
}

// The archive one thread writes: the blocks in row order, then the index and the trailer.
std::string ExpectedArchive(const std::vector<TestRow>& rows, kbp::PieceLayout layout) {
  std::string body;
  std::unique_ptr<kbp::StringList> lines;
  for (const TestRow& r : rows) {
    if (r.folder) {
      kbp::AddFolderLine(lines, r.caption);
      continue;
    }
    if (r.missing) continue;
    std::string block = ReferenceBlock(r.bytes, layout);
    kbp::AddFileLine(lines, r.caption, static_cast<int64_t>(body.size()),
                     static_cast<int64_t>(r.bytes.size()), static_cast<int64_t>(block.size()),
                     "ratio");
    body += block;
  }
  return body;
}

std::vector<TestRow> MixedRows() {
  std::vector<TestRow> rows;
  rows.push_back({"big1", false, Bytes(900 << 10, 1)});  // pieced
  rows.push_back({"dir", true, ""});
  for (uint32_t i = 0; i < 12; ++i)
    rows.push_back({"f" + std::to_string(i), false, Bytes(1000 + 37000 * i, 10 + i)});
  rows.push_back({"empty", false, ""});
  rows.push_back({"gone", false, "", true});
  rows.push_back({"big2", false, Bytes(700 << 10, 2)});  // pieced
  return rows;
}

TEST(CompressRows, RowsCommitInOrderAndTheArchiveIsTheSameForOneTwoAndFourWorkers) {
  const std::vector<TestRow> rows = MixedRows();
  std::string first;
  for (size_t workers : {1, 2, 4}) {
    SCOPED_TRACE(workers);
    RecordingFrontEnd frontEnd(rows);
    Result r = Compress(frontEnd, Settings(workers));
    ASSERT_EQ(r.ending.kind, CompressEnding::Finished) << r.ending.failure;
    std::vector<size_t> inOrder;
    for (size_t i = 0; i < rows.size(); ++i) inOrder.push_back(i);
    EXPECT_EQ(frontEnd.committed, inOrder);
    EXPECT_EQ(frontEnd.kinds[1], CommittedRow::Folder);
    ASSERT_EQ(frontEnd.leftOut.size(), 1u);
    EXPECT_EQ(frontEnd.leftOut[0], "cannot open gone");
    // The blocks are those one thread writes, in row order; the tail follows them.
    const std::string body = ExpectedArchive(rows, SmallPieces());
    ASSERT_GT(r.archive.size(), body.size());
    EXPECT_TRUE(r.archive.compare(0, body.size(), body) == 0);
    if (first.empty()) first = r.archive;
    EXPECT_TRUE(r.archive == first);
  }
}

TEST(CompressRows, TheIndexLinesAndTheTailAreThoseOfTheCore) {
  std::vector<TestRow> rows = {{"a", false, Bytes(5000, 1)}, {"d", true, ""}};
  RecordingFrontEnd frontEnd(rows);
  MemoryArchive archive;
  CompressRows run(frontEnd, archive, Settings(2), frontEnd.Listed());
  run.Start();
  run.WaitEnded(std::chrono::seconds(60));
  run.Join();
  ASSERT_TRUE(run.IndexLines());
  const std::string block = ReferenceBlock(rows[0].bytes, SmallPieces());
  kbp::MemorySource source(rows[0].bytes.data(), rows[0].bytes.size());
  struct : kbp::ByteSink {
    bool Write(const void*, size_t) override { return true; }
  } nowhere;
  kbp::FileDeflateResult deflated;
  ASSERT_EQ(kbp::DeflateFile(source, 5000, nowhere, nullptr, &deflated), kbp::Error::None);
  std::unique_ptr<kbp::StringList> lines;
  kbp::AddFileLine(lines, "a", 0, 5000, static_cast<int64_t>(block.size()),
                   kbp::RatioText(deflated.rate));
  kbp::AddFolderLine(lines, "d");
  EXPECT_EQ(*run.IndexLines(), *lines);
  kbp::ByteBuffer tail;
  ASSERT_EQ(kbp::BuildArchiveTail(*lines, &tail), kbp::Error::None);
  EXPECT_TRUE(archive.bytes ==
              block + std::string(reinterpret_cast<const char*>(tail.data()), tail.size()));
}

// The extension block in front of the index holds the front end's records under the line
// numbers of the index: a row left out gets no line, and the rows after it keep theirs.
TEST(CompressRows, TheExtensionBlockIsKeyedByIndexLinesNotRows) {
  struct WithRecords : RecordingFrontEnd {
    using RecordingFrontEnd::RecordingFrontEnd;
    bool RowRecords(size_t row, engine::EntryRecords* records) override {
      records->stamped = true;
      records->time = 1000 + row;
      records->attributes = row == 3 ? kbp::kAttributeHidden | 0x10 : 0;
      if (row == 3) records->realName = "\xF0\x9F\x98\x80";
      return true;
    }
  };
  WithRecords frontEnd({{"a", false, Bytes(3000, 1)},
                        {"gone", false, "", true},
                        {"d", true, ""},
                        {"_", false, Bytes(10, 2)}});
  CompressSettings settings = Settings(2);
  settings.extensionBlock = true;
  Result r = Compress(frontEnd, settings);
  ASSERT_EQ(r.ending.kind, CompressEnding::Finished);

  kbp::MemorySource source(r.archive.data(), r.archive.size());
  kbp::IndexLocation where;
  ASSERT_EQ(kbp::LocateIndex(source, kbp::Layout::Plain, &where), kbp::Error::None);
  kbp::ExtensionTable table;
  ASSERT_EQ(table.Read(source, where, 3), kbp::ExtensionState::Present);
  const uint64_t times[] = {1000, 1002, 1003};  // rows 0, 2 and 3 on lines 0, 1 and 2
  for (size_t line = 0; line < 3; ++line) {
    const kbp::EntryExtras* extras = table.For(line);
    ASSERT_TRUE(extras && extras->hasTime && extras->hasAttributes) << line;
    EXPECT_EQ(extras->time, times[line]);
  }
  EXPECT_EQ(table.For(2)->attributes, kbp::kAttributeHidden);  // the folder bit is not kept
  EXPECT_EQ(std::string(table.For(2)->realName.data, table.For(2)->realName.size),
            "\xF0\x9F\x98\x80");
  EXPECT_TRUE(table.For(0)->realName.empty());
}

struct StringSink : kbp::ByteSink {
  bool Write(const void* data, size_t n) override {
    bytes.append(static_cast<const char*>(data), n);
    return true;
  }
  std::string bytes;
};

// Each pieced file gets the map of its block, by which it inflates a piece at a time; the block
// is the same with or without the extension block, on any number of workers.
TEST(CompressRows, PiecedFilesGetTheMapOfTheirBlocks) {
  const std::vector<TestRow> rows = MixedRows();
  std::string first;
  for (size_t workers : {1, 2, 4}) {
    SCOPED_TRACE(workers);
    RecordingFrontEnd frontEnd(rows);
    CompressSettings settings = Settings(workers);
    settings.extensionBlock = true;
    Result r = Compress(frontEnd, settings);
    ASSERT_EQ(r.ending.kind, CompressEnding::Finished);
    if (first.empty()) first = r.archive;
    EXPECT_TRUE(r.archive == first);
    EXPECT_EQ(r.archive.compare(0, ExpectedArchive(rows, SmallPieces()).size(),
                                ExpectedArchive(rows, SmallPieces())),
              0);

    kbp::MemorySource source(r.archive.data(), r.archive.size());
    kbp::IndexLocation where;
    ASSERT_EQ(kbp::LocateIndex(source, kbp::Layout::Plain, &where), kbp::Error::None);
    kbp::ByteBuffer text;
    ASSERT_EQ(kbp::ReadIndexText(source, where, &text), kbp::Error::None);
    kbp::ExtensionTable table;
    ASSERT_EQ(table.Read(source, where, kbp::CountIndexLines(text)),
              kbp::ExtensionState::Present);
    kbp::LineReader lines(text);
    kbp::Span line;
    size_t maps = 0;
    kbp::EntryInflaters inflaters;
    for (size_t i = 0; lines.Next(&line); ++i) {
      kbp::IndexEntry entry;
      ASSERT_EQ(kbp::ParseIndexLine(line, &entry), kbp::Error::None);
      const kbp::EntryExtras* extras = table.For(i);
      const kbp::Span pieces = extras ? extras->pieces : kbp::Span();
      const bool pieced = kbp::PiecePlan(entry.size, SmallPieces()).Pieced();
      EXPECT_EQ(!pieces.empty(), pieced) << i;
      if (!pieced) continue;
      ++maps;
      kbp::PieceMap map;
      ASSERT_TRUE(map.Read(pieces, entry.size, entry.stored)) << i;
      EXPECT_EQ(map.Count(), kbp::PiecePlan(entry.size, SmallPieces()).Count());
      StringSink sink;
      ASSERT_EQ(kbp::InflateEntryTo(inflaters, source, where, entry, pieces, sink),
                kbp::Error::None);
      const std::string path(entry.path.data, entry.path.size);
      for (const TestRow& row : rows)
        if (row.caption == path) EXPECT_TRUE(sink.bytes == row.bytes) << path;
    }
    size_t piecedRows = 0;
    for (const TestRow& row : rows)
      if (!row.folder && !row.missing &&
          kbp::PiecePlan(int64_t(row.bytes.size()), SmallPieces()).Pieced())
        ++piecedRows;
    EXPECT_GE(piecedRows, 2u);
    EXPECT_EQ(maps, piecedRows);
  }
}

TEST(CompressRows, ALargeFileIsDeflatedByEveryWorker) {
  std::vector<TestRow> rows = {{"big", false, Bytes(4 << 20, 3)}};
  RecordingFrontEnd frontEnd(rows);
  // Slow reads, so that no worker gets through the pieces before the others start.
  frontEnd.onRead = [](size_t, int64_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return engine::SystemCode(0);
  };
  Result r = Compress(frontEnd, Settings(3));
  ASSERT_EQ(r.ending.kind, CompressEnding::Finished);
  EXPECT_EQ(frontEnd.readers[0].size(), 3u);
  const std::string block = ReferenceBlock(rows[0].bytes, SmallPieces());
  EXPECT_TRUE(r.archive.compare(0, block.size(), block) == 0);
}

// Row 0 is held until the test lets it go; the others finish ahead of it.
struct HeldFirstRow {
  std::mutex lock;
  std::condition_variable wake;
  bool released = false;
  void Wait() {
    std::unique_lock<std::mutex> hold(lock);
    wake.wait(hold, [this] { return released; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> hold(lock);
      released = true;
    }
    wake.notify_all();
  }
};

TEST(CompressRows, RowsAheadWaitInScratchFilesAndNoMoreThanTheLimitRunAhead) {
  std::vector<TestRow> rows;
  for (uint32_t i = 0; i < 10; ++i) rows.push_back({"r" + std::to_string(i), false, Bytes(50000, i)});
  RecordingFrontEnd frontEnd(rows);
  HeldFirstRow held;
  frontEnd.onOpen = [&](size_t row) {
    if (row == 0) held.Wait();
  };
  CompressSettings settings = Settings(2);
  settings.maxAhead = 3;
  settings.spillMemory = 0;  // every row ahead goes to its scratch file
  MemoryArchive archive;
  CompressRows run(frontEnd, archive, settings, frontEnd.Listed());
  run.Start();
  auto openedCount = [&] {
    std::lock_guard<std::mutex> hold(frontEnd.lock_);
    return frontEnd.opened.size();
  };
  // While row 0 is held (it is counted once its open returns), the other worker does rows 1 to
  // 3; then nothing more until the head moves.
  for (int i = 0; i < 500 && openedCount() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(openedCount(), 3u);
  held.Release();
  run.WaitEnded(std::chrono::seconds(60));
  run.Join();
  ASSERT_EQ(frontEnd.ending.kind, CompressEnding::Finished);
  EXPECT_GE(frontEnd.scratchFiles.load(), 3);
  const std::string body = ExpectedArchive(rows, SmallPieces());
  EXPECT_TRUE(archive.bytes.compare(0, body.size(), body) == 0);
}

// Cancel at every stage: the run ends as cancelled, and the archive holds exactly the blocks of
// the rows committed before it (no index, nothing of a row half done, nor of a head row that
// ended after the cancel came). On one worker the rows committed are known, and where the
// cancel finds the head row at a fixed point, the count of its block; on three, whatever was
// committed must be whole.
TEST(CompressRows, CancelAtEveryStageLeavesOnlyTheRowsCommittedBefore) {
  const std::vector<TestRow> rows = {{"a", false, Bytes(3 << 20, 1)},  // pieced
                                     {"b", false, Bytes(3 << 20, 2)},  // whole
                                     {"c", false, Bytes(9000, 3)}};
  struct Stage {
    RecordingFrontEnd* frontEnd;
    CompressSettings* settings;
    std::function<void()> cancel;
    HeldFirstRow* held;
  };
  struct Case {
    const char* name;
    std::function<void(Stage&)> arm;
    size_t committedOnOneWorker;
    int64_t headBytesOnOneWorker = -1;  // -1: not fixed
  };
  const Case cases[] = {
      {"before the first row",
       [](Stage& s) {
         s.frontEnd->onOpen = [c = s.cancel](size_t row) {
           if (row == 0) c();
         };
       },
       0, 2},  // the large file's stream so far: its header
      {"half-way through the pieces of a large file",
       [](Stage& s) {
         s.frontEnd->onProgress = [c = s.cancel](size_t row, int64_t consumed) {
           if (row == 0 && consumed > (1 << 20)) c();
         };
       },
       0},
      {"half-way through a whole file",
       [](Stage& s) {
         s.frontEnd->onProgress = [c = s.cancel](size_t row, int64_t consumed) {
           if (row == 1 && consumed > (1 << 20) && consumed < (3 << 20)) c();
         };
       },
       1},
      {"while a spill is copied into the archive",
       [](Stage& s) {
         // Every row ahead spills to its scratch file; row 0 waits until row 1 has spilled
         // more than one piece of a copy.
         s.settings->spillMemory = 0;
         s.frontEnd->onOpen = [h = s.held](size_t row) {
           if (row == 0) h->Wait();
         };
         s.frontEnd->onProgress = [h = s.held](size_t row, int64_t consumed) {
           if (row == 1 && consumed >= (5 << 19)) h->Release();
         };
         s.frontEnd->onScratchRead = s.cancel;
       },
       0},
      {"after a whole file's one call, its block appended, before its commit",
       [](Stage& s) {
         s.frontEnd->onProgress = [c = s.cancel](size_t row, int64_t consumed) {
           if (row == 2 && consumed == 9000) c();
         };
       },
       2, static_cast<int64_t>(ReferenceBlock(rows[2].bytes, SmallPieces()).size())},
      {"after a commit",
       [](Stage& s) {
         s.frontEnd->onCommit = [c = s.cancel](size_t row) {
           if (row == 1) c();
         };
       },
       2},
  };
  for (const Case& c : cases) {
    for (size_t workers : {1, 3}) {
      SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
      RecordingFrontEnd frontEnd(rows);
      CompressSettings settings = Settings(workers);
      settings.layout.threshold = 2 << 20;
      HeldFirstRow held;
      CompressRows* current = nullptr;
      std::atomic<int> cancels{0};
      Stage stage{&frontEnd, &settings,
                  [&] {
                    ++cancels;
                    current->Cancel();
                  },
                  &held};
      c.arm(stage);
      const bool spill = frontEnd.onScratchRead != nullptr;
      if (spill && workers == 1) continue;  // one worker never runs ahead
      Result r = Compress(frontEnd, settings, [&](CompressRows& run) { current = &run; });
      EXPECT_EQ(r.ending.kind, CompressEnding::Cancelled);
      EXPECT_GE(cancels.load(), 1);
      if (workers == 1) EXPECT_EQ(frontEnd.committed.size(), c.committedOnOneWorker);
      if (workers == 1 && c.headBytesOnOneWorker >= 0)
        EXPECT_EQ(r.ending.cancelledRowBytes, c.headBytesOnOneWorker);
      EXPECT_LT(frontEnd.committed.size(), rows.size());
      // A spill copy stops at the next piece: one piece was read of it, then nothing.
      if (spill) EXPECT_EQ(cancels.load(), 1);
      std::string body;
      for (size_t i = 0; i < frontEnd.committed.size(); ++i)
        body += ReferenceBlock(rows[i].bytes, settings.layout);
      EXPECT_TRUE(r.archive == body) << r.archive.size() << " bytes, expected " << body.size();
    }
  }
}

// A file whose length is another once it was read (it grew, or it shrank after its bytes were
// read) is committed as changed; its block and its line are those of the bytes read. A whole
// file and a pieced one, on one and two workers.
TEST(CompressRows, AFileThatChangedWhileReadIsStoredAsReadAndSaidToHaveChanged) {
  const std::vector<TestRow> rows = {{"grew", false, Bytes(40000, 1)},
                                     {"same", false, Bytes(9000, 2)},
                                     {"pieced grew", false, Bytes(600 << 10, 3)},
                                     {"shrank", false, Bytes(7000, 4)}};
  for (size_t workers : {1, 2}) {
    SCOPED_TRACE(workers);
    RecordingFrontEnd frontEnd(rows);
    frontEnd.lengthNow = [&rows](size_t row) {
      const int64_t size = static_cast<int64_t>(rows[row].bytes.size());
      return row == 1 ? size : row == 3 ? size - 1 : size + 100;
    };
    Result r = Compress(frontEnd, Settings(workers));
    ASSERT_EQ(r.ending.kind, CompressEnding::Finished) << r.ending.failure;
    EXPECT_EQ(frontEnd.changed, (std::vector<size_t>{0, 2, 3}));
    const std::string body = ExpectedArchive(rows, SmallPieces());
    EXPECT_TRUE(r.archive.compare(0, body.size(), body) == 0);
  }
}

TEST(CompressRows, FailuresEndTheRunOrLeaveTheRowOut) {
  std::vector<TestRow> rows = {{"a", false, Bytes(40000, 1)},
                               {"b", false, Bytes(600 << 10, 2)},
                               {"c", false, Bytes(9000, 3)}};
  struct Case {
    const char* name;
    std::function<void(RecordingFrontEnd&, MemoryArchive&)> arm;
    CompressEnding::Kind kind;
    std::string text;  // the failure, or the row left out
  };
  const Case cases[] = {
      {"a read of a whole file",
       [](RecordingFrontEnd& f, MemoryArchive&) {
         f.onRead = [](size_t row, int64_t) { return engine::SystemCode(row == 0 ? 5 : 0); };
       },
       CompressEnding::Finished, "cannot read a (5)"},
      {"a read of a piece",
       [](RecordingFrontEnd& f, MemoryArchive&) {
         f.onRead = [](size_t row, int64_t pos) {
           return engine::SystemCode(row == 1 && pos > (200 << 10) ? 23 : 0);
         };
       },
       CompressEnding::Finished, "cannot read b (23)"},
      {"a write of the archive",
       [](RecordingFrontEnd&, MemoryArchive& a) { a.failAt = 100000; },
       CompressEnding::Failed, "archive write failed (28)"},
      {"an exception in a row",
       [](RecordingFrontEnd& f, MemoryArchive&) {
         f.onOpen = [](size_t row) {
           if (row == 2) throw std::runtime_error("no room for the row");
         };
       },
       CompressEnding::Failed, "no room for the row"},
      {"an exception in a commit",
       [](RecordingFrontEnd& f, MemoryArchive&) {
         f.onCommit = [](size_t row) {
           if (row == 1) throw std::bad_alloc();
         };
       },
       CompressEnding::Failed, "out of memory"},
  };
  for (const Case& c : cases) {
    for (size_t workers : {1, 3}) {
      SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
      RecordingFrontEnd frontEnd(rows);
      MemoryArchive archive;
      c.arm(frontEnd, archive);
      CompressRows run(frontEnd, archive, Settings(workers), frontEnd.Listed());
      run.Start();
      ASSERT_TRUE(run.WaitEnded(std::chrono::seconds(60)));
      run.Join();
      EXPECT_EQ(frontEnd.ending.kind, c.kind);
      if (c.kind == CompressEnding::Failed) {
        EXPECT_EQ(frontEnd.ending.failure, c.text);
      } else {
        ASSERT_EQ(frontEnd.leftOut.size(), 1u);
        EXPECT_EQ(frontEnd.leftOut[0], c.text);
        // The row left out has no bytes in the archive: the others follow one another.
        std::vector<TestRow> kept;
        for (const TestRow& r : rows)
          if ("cannot read " + r.caption != c.text.substr(0, c.text.find(' ', 12))) kept.push_back(r);
        ASSERT_EQ(kept.size(), 2u);
        const std::string body = ExpectedArchive(kept, SmallPieces());
        EXPECT_TRUE(archive.bytes.compare(0, body.size(), body) == 0);
      }
    }
  }
}

// An archive that cannot be cut back (a pipe): rows go in whole from their spills, so a row whose
// file fails (a whole file, or a pieced one half-way) leaves no bytes and asks for no cut.
TEST(CompressRows, AnArchiveThatCannotBeCutGetsOnlyWholeRows) {
  const std::vector<TestRow> rows = {{"a", false, Bytes(200 << 10, 1)},
                                     {"b", false, Bytes(600 << 10, 2)},
                                     {"c", false, Bytes(9000, 3)},
                                     {"d", false, Bytes(150 << 10, 4)}};
  for (size_t failing : {0, 1}) {
    for (size_t workers : {1, 3}) {
      SCOPED_TRACE("row " + std::to_string(failing) + ", workers " + std::to_string(workers));
      RecordingFrontEnd frontEnd(rows);
      // A whole file fails at its one read; a pieced file past its first pieces, so that some
      // of them were deflated already.
      frontEnd.onRead = [failing](size_t row, int64_t pos) {
        const int64_t from = failing == 0 ? 0 : 96 << 10;
        return engine::SystemCode(row == failing && pos >= from ? 5 : 0);
      };
      MemoryArchive archive;
      archive.canCut = false;
      CompressSettings settings = Settings(workers);
      settings.archiveCuts = false;
      CompressRows run(frontEnd, archive, settings, frontEnd.Listed());
      run.Start();
      ASSERT_TRUE(run.WaitEnded(std::chrono::seconds(60)));
      run.Join();
      ASSERT_EQ(frontEnd.ending.kind, CompressEnding::Finished) << frontEnd.ending.failure;
      ASSERT_EQ(frontEnd.leftOut.size(), 1u);
      EXPECT_EQ(frontEnd.leftOut[0], "cannot read " + rows[failing].caption + " (5)");
      EXPECT_EQ(archive.cuts, 0);
      std::vector<TestRow> kept = rows;
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(failing));
      const std::string body = ExpectedArchive(kept, SmallPieces());
      ASSERT_GT(archive.bytes.size(), body.size());
      EXPECT_TRUE(archive.bytes.compare(0, body.size(), body) == 0);
    }
  }
}

}  // namespace
}  // namespace enginetest
