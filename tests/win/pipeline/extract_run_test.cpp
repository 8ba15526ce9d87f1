// Extraction runs without a window: several workers with rows ending in row order, entries of
// another size than the index gives, cancel, and files that cannot be written. And the index
// line table both programs must judge alike, through the real form.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "archiver/runs/ExtractRun.h"
#include "IndexLineTable.h"
#include "archiver/text/ErrorText.h"
#include "archiver/text/Messages.h"
#include "PipelineTestSupport.h"
#include "archiver/text/RunTexts.h"
#include "TestFiles.h"
#include "archive/ByteSource.h"
#include "archive/IndexReader.h"
#include "win32/Paths.h"

namespace test {
namespace {

using archiver::ExtractEntry;
using archiver::ExtractRun;
using archiver::ExtractSettings;
using archiver::RunEvent;

const char kBytesExtractDone[] = "\xbe\xd0\xc3\xe0\xc7\xd8\xc1\xa6\x20\xbf\xcf\xb7\xe1";  // 압축해제 완료

struct Fixture {
  std::string path;
  std::string content;
  bool folder = false;
  int64_t sizeInIndex = -1;  // -1: the content's size
};

class ExtractRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = std::make_unique<TempTree>();
    tree->Folder("out");
  }
  std::string ArchivePath() { return tree->Path("arc.kbp"); }
  std::string Out(const std::string& relative) { return tree->Path("out\\" + relative); }

  // Writes the archive and gives its entries as the listing would.
  std::vector<ExtractEntry> Archive(const std::vector<Fixture>& fixtures) {
    std::vector<FixtureEntry> entries;
    for (const Fixture& f : fixtures) entries.push_back({f.path, f.content, f.folder});
    std::string bytes = ArchiveOf(entries, true);
    tree->File("arc.kbp", bytes);
    kbp::MemorySource src(bytes.data(), bytes.size());
    EXPECT_EQ(kbp::LocateIndex(src, kbp::Layout::Plain, &where), kbp::Error::None);
    kbp::ByteBuffer text;
    EXPECT_EQ(kbp::ReadIndexText(src, where, &text), kbp::Error::None);
    std::vector<ExtractEntry> result;
    kbp::LineReader lines(text);
    kbp::Span line;
    for (size_t i = 0; lines.Next(&line); ++i) {
      kbp::IndexEntry e;
      EXPECT_EQ(kbp::ParseIndexLine(line, &e), kbp::Error::None);
      ExtractEntry x;
      x.caption = std::string(e.path.data, e.path.size);
      x.folder = e.kind == kbp::EntryKind::Folder;
      x.offset = e.offset;
      x.size = fixtures[i].sizeInIndex >= 0 ? fixtures[i].sizeInIndex : e.size;
      x.stored = e.stored;
      result.push_back(x);
    }
    return result;
  }

  // `onEvent` and `onGauge` may act on the run (cancel it); `cancelAtStart` cancels it at once.
  std::vector<RunEvent> Extract(std::vector<ExtractEntry> entries, size_t workers,
                                const std::function<void(ExtractRun&, const RunEvent&)>& onEvent =
                                    nullptr,
                                const std::function<void(ExtractRun&, int)>& onGauge = nullptr,
                                bool cancelAtStart = false) {
    ExtractSettings settings;
    settings.archivePath = Wide(ArchivePath());
    settings.extractFolder = Wide(tree->Path("out\\"));
    settings.where = where;
    settings.workers = workers;
    ExtractRun run(settings, std::move(entries));
    run.Start();
    if (cancelAtStart) run.Cancel();
    EXPECT_EQ(run.WorkerCount(), workers);
    std::vector<RunEvent> events;
    archiver::DriveToEnd(
        run,
        [&](const RunEvent& e) {
          events.push_back(e);
          if (onEvent) onEvent(run, e);
        },
        [&](int g) {
          if (onGauge) onGauge(run, g);
        });
    return events;
  }

  static std::vector<std::string> Boxes(const std::vector<RunEvent>& events) {
    std::vector<std::string> r;
    for (const RunEvent& e : events)
      if (e.kind == RunEvent::Message || e.kind == RunEvent::Error) r.push_back(e.text);
    return r;
  }

  std::unique_ptr<TempTree> tree;
  kbp::IndexLocation where;
};

// Many small entries behind a large one: with more workers than one they are inflated ahead of
// it, yet they end in row order and every file is whole.
TEST_F(ExtractRunTest, EntriesComeOutWholeForOneTwoAndFourWorkers) {
  std::vector<Fixture> fixtures = {{"big.txt", TextBytes(12 << 20, 1)}, {"d", "", true}};
  for (int i = 0; i < 40; ++i)
    fixtures.push_back({"d\\f" + std::to_string(i) + ".txt", TextBytes(3000 + i, 10 + i)});
  fixtures.push_back({"empty.txt", ""});
  for (size_t workers : {1u, 2u, 4u}) {
    SCOPED_TRACE(workers);
    kbptest::RemoveTree(tree->Path("out"));
    tree->Folder("out");
    std::vector<RunEvent> events = Extract(Archive(fixtures), workers);
    EXPECT_EQ(Boxes(events), std::vector<std::string>{kBytesExtractDone});
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[events.size() - 3].kind, RunEvent::Explorer);
    EXPECT_EQ(Narrow(events[events.size() - 3].parameters), tree->Path("arc"));
    EXPECT_EQ(events.back().kind, RunEvent::Ended);
    for (const Fixture& f : fixtures) {
      if (f.folder) continue;
      EXPECT_TRUE(ReadFileBytes(Out(f.path)) == f.content) << f.path;
    }
  }
}

// An entry that inflates to more or to less than its index size is damaged: the run ends with
// its error, the entry is not kept under its name, and no entry after it stays either.
TEST_F(ExtractRunTest, EntryOfAnotherSizeThanItsIndexSaysIsDamagedAndNotKept) {
  struct Case {
    const char* name;
    int64_t sizeInIndex;
  };
  const Case cases[] = {{"index says less", 1000}, {"index says more", 300001}};
  for (const Case& c : cases) {
    for (size_t workers : {1u, 2u}) {
      SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
      kbptest::RemoveTree(tree->Path("out"));
      tree->Folder("out");
      std::vector<RunEvent> events = Extract(
          Archive({{"1.txt", "first"},
                   {"2.txt", TextBytes(300000, 2), false, c.sizeInIndex},
                   {"3.txt", "third"}}),
          workers);
      std::vector<std::string> boxes = Boxes(events);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find("\"2.txt\""), std::string::npos) << boxes[0];
      EXPECT_EQ(events.back().kind, RunEvent::Ended);
      EXPECT_EQ(ReadFileBytes(Out("1.txt")), "first");
      EXPECT_FALSE(Exists(Out("2.txt")));
      EXPECT_FALSE(Exists(Out("3.txt")));
      EXPECT_EQ(kbptest::ListTree(tree->Path("out\\")), std::vector<std::string>{"1.txt"});
    }
  }
}

// Cancel before the first entry is done, in the middle (once the first is on disk) and after
// the last: what was written before stays, nothing after it; the box gives the bytes of the
// first entry not extracted.
TEST_F(ExtractRunTest, CancelBeforeTheFirstInTheMiddleAndAfterTheLastRow) {
  const std::string big = TextBytes(48 << 20, 3);
  enum When { AtStart, FirstDone, AtTheEndBox };
  struct Case {
    const char* name;
    When when;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"before the first", AtStart, {}},
      {"in the middle", FirstDone, {"1.txt"}},
      {"after the last", AtTheEndBox, {"1.txt", "2.txt", "3.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kbptest::RemoveTree(tree->Path("out"));
    tree->Folder("out");
    std::vector<Fixture> fixtures = {{"1.txt", "first"}, {"2.txt", big}, {"3.txt", "third"}};
    if (c.when == AtStart) std::swap(fixtures[0], fixtures[1]);
    std::vector<RunEvent> events = Extract(
        Archive(fixtures), 2,
        [&](ExtractRun& run, const RunEvent& e) {
          if (c.when == AtTheEndBox && e.kind == RunEvent::Message) run.Cancel();
        },
        [&](ExtractRun& run, int) {
          // The gauge follows the head row: the first entry is too small to move it, so its
          // first value comes once that entry is written (100, or the next one's progress).
          if (c.when == FirstDone) run.Cancel();
        },
        c.when == AtStart);
    std::vector<std::string> boxes = Boxes(events);
    ASSERT_EQ(boxes.size(), 1u);
    if (c.when == AtTheEndBox) {
      EXPECT_EQ(boxes[0], kBytesExtractDone);
    } else {
      ASSERT_EQ(boxes[0].rfind(kBytesCancelled, 0), 0u) << boxes[0];
      long long count = std::stoll(boxes[0].substr(std::strlen(kBytesCancelled)));
      EXPECT_LT(count, static_cast<long long>(big.size()));
    }
    std::vector<std::string> expected = c.kept;
    if (c.when == AtStart) expected.clear();
    EXPECT_EQ(kbptest::ListTree(tree->Path("out\\")), expected);
  }
}

// A file that cannot be written (a read-only target, a folder in the way, a target another
// program holds open without sharing) is counted and the run goes on, each with the system's
// reason: a held target is in use, not refused; the final box gives the count.
TEST_F(ExtractRunTest, FilesThatCannotBeWrittenAreCountedAndTheRunGoesOn) {
  tree->File("out\\readonly.txt", "keep");
  ASSERT_TRUE(SetFileAttributesA(Out("readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  tree->Folder("out\\folder.txt");
  tree->File("out\\held.txt", "held");
  // Held by this thread, while the run's workers write.
  HANDLE held = CreateFileW(Wide(Out("held.txt")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::vector<RunEvent> events = Extract(Archive({{"a.txt", "a"},
                                                  {"readonly.txt", "new"},
                                                  {"folder.txt", "x"},
                                                  {"held.txt", "replacement"},
                                                  {"b.txt", "b"}}),
                                         2);
  CloseHandle(held);
  std::vector<std::string> boxes = Boxes(events);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0], archiver::CannotCreateText(Out("readonly.txt"), ERROR_ACCESS_DENIED));
  EXPECT_EQ(boxes[1].rfind("Cannot create file \"" + Out("folder.txt") + "\". ", 0), 0u)
      << boxes[1];
  EXPECT_EQ(boxes[2], archiver::CannotCreateText(Out("held.txt"), ERROR_SHARING_VIOLATION));
  EXPECT_EQ(boxes[3], archiver::ExtractDoneText(3));
  EXPECT_EQ(ReadFileBytes(Out("b.txt")), "b");
  EXPECT_EQ(ReadFileBytes(Out("held.txt")), "held");
  SetFileAttributesA(Out("readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFileBytes(Out("readonly.txt")), "keep");
  EXPECT_EQ(kbptest::ListTree(Out("")), (std::vector<std::string>{"a.txt", "b.txt", "folder.txt\\",
                                                                  "held.txt", "readonly.txt"}))
      << "no temporary file is left";
}

// '/' between components, as the stub and kbp read it, with no folder line in front: the folders
// are made and every entry lands where its path says.
TEST_F(ExtractRunTest, ForwardSlashesSeparateComponentsAsBackslashesDo) {
  std::vector<RunEvent> events = Extract(
      Archive({{"s/t/f.txt", "f"}, {"u/v", "", true}, {"s\\t/g.txt", "g"}}), 1);
  EXPECT_EQ(Boxes(events), std::vector<std::string>{kBytesExtractDone});
  EXPECT_EQ(ReadFileBytes(Out("s\\t\\f.txt")), "f");
  EXPECT_EQ(ReadFileBytes(Out("s\\t\\g.txt")), "g");
  EXPECT_TRUE(win::IsFolder(Out("u\\v").c_str()));
}

// An entry named like another entry's unfinished file ("big.bin.part" beside "big.bin", in any
// case) on two workers: the small one is done and waits for its turn while the large one is
// still being written, and each file ends up with its own bytes.
TEST_F(ExtractRunTest, AnEntryNamedLikeAnotherOnesUnfinishedFileKeepsBoth) {
  const std::string large = std::string(24 << 20, 'L');
  for (const char* largeName : {"big.bin.part", "BIG.BIN.PART"}) {
    SCOPED_TRACE(largeName);
    kbptest::RemoveTree(Out(""));
    tree->Folder("out");
    std::vector<RunEvent> events =
        Extract(Archive({{largeName, large}, {"big.bin", "small"}}), 2);
    EXPECT_EQ(Boxes(events), std::vector<std::string>{kBytesExtractDone});
    EXPECT_TRUE(ReadFileBytes(Out("big.bin.part")) == large);
    EXPECT_EQ(ReadFileBytes(Out("big.bin")), "small");
    EXPECT_EQ(kbptest::ListTree(Out("")).size(), 2u);
  }
}

// The index lines of the shared table, one archive each, through the real form: a sound line
// makes the entry it names, any other is refused with an error before anything is made.
TEST(IndexLineTable, TheArchiverActsOnEveryLineAsTheVerdictSays) {
  TempTree tree;
  const std::string content = TextBytes(5000, 4);
  const std::string block = DeflateBytes(content);
  for (const kbptest::IndexLineCase& c :
       kbptest::IndexLineCases(0, static_cast<int64_t>(content.size()),
                               static_cast<int64_t>(block.size()))) {
    SCOPED_TRACE(c.name);
    kbptest::RemoveTree(tree.Path("x"));
    tree.Folder("x");
    tree.File("x\\arc.kbp", BuildArchive(block, c.line + "\r\n"));
    RecordingSeam seam;
    seam.openName = tree.Path("x\\arc.kbp");
    archiver::InstallErrorHandler(&seam);
    {
      archiver::MainWindow form(seam, false);
      ::SendMessageA(::GetParent(form.analyseButton.hwnd()), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                     reinterpret_cast<LPARAM>(form.analyseButton.hwnd()));
      ASSERT_TRUE(PumpUntil([&] { return !form.Running(); }));
    }
    archiver::InstallErrorHandler(nullptr);
    std::vector<std::string> made = kbptest::ListTree(tree.Path("x\\"));
    if (c.verdict == kbp::Error::None) {
      EXPECT_TRUE(seam.Errors().empty()) << seam.Errors()[0];
      EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesExtractDone});
      if (c.kind == kbp::EntryKind::File) {
        EXPECT_EQ(made, (std::vector<std::string>{"arc.kbp", c.path}));
        EXPECT_TRUE(ReadFileBytes(tree.Path("x\\" + c.path)) == content);
      } else {
        EXPECT_EQ(made, (std::vector<std::string>{"arc.kbp", c.path + "\\"}));
      }
    } else {
      EXPECT_EQ(seam.Errors().size(), 1u);
      EXPECT_TRUE(seam.Messages().empty());
      EXPECT_EQ(made, std::vector<std::string>{"arc.kbp"});
    }
  }
}

}  // namespace
}  // namespace test
