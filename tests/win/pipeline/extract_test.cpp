// Listing an archive and whole extraction runs on the hidden real form: archives written by the
// compression pipeline and by hand, cancel, double-click, and hostile or damaged archives.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "archiver/text/Messages.h"
#include "PipelineTestSupport.h"
#include "archiver/text/RunTexts.h"
#include "archive/Format.h"
#include "win32/File.h"

namespace test {
namespace {

const char kBytesExtractDone[] = "\xbe\xd0\xc3\xe0\xc7\xd8\xc1\xa6\x20\xbf\xcf\xb7\xe1";  // 압축해제 완료
// 위의 경로가 정상적으로 생성되지 않았습니다.
const char kBytesFolderNotCreated[] =
    "\xc0\xa7\xc0\xc7\x20\xb0\xe6\xb7\xce\xb0\xa1\x20\xc1\xa4\xbb\xf3\xc0\xfb\xc0\xb8\xb7\xce\x20"
    "\xbb\xfd\xbc\xba\xb5\xc7\xc1\xf6\x20\xbe\xca\xbe\xd2\xbd\xc0\xb4\xcf\xb4\xd9\x2e";
const std::string kKorean = "\xc7\xd1\xb1\xdb";  // 한글
// 압축을 풀지 못한 항목: (the count follows) and 개
const char kBytesNotExtractedCount[] =
    "\xbe\xd0\xc3\xe0\xc0\xbb\x20\xc7\xae\xc1\xf6\x20\xb8\xf8\xc7\xd1\x20\xc7\xd7\xb8\xf1\x3a\x20";
const char kBytesCountUnit[] = "\xb0\xb3";

class ExtractTest : public FormTest {
 protected:
  // The archive lies in out\; entries land below out\ (the extraction folder).
  std::string ArchivePath() { return tree->Path("out\\arc.kbp"); }
  std::string Out(const std::string& relative) { return tree->Path("out\\" + relative); }
  void SetUp() override {
    FormTest::SetUp();
    tree->Folder("out");
    seam.openName = ArchivePath();
  }
  void WriteArchive(const std::string& bytes) { tree->File("out\\arc.kbp", bytes); }
  // Lists and extracts, as the button does, and waits for the run to end.
  bool Analyse() {
    Click(form->analyseButton);
    return WaitForRunEnd();
  }
  bool ArchiveClosed() {
    // Only a closed archive can be renamed away and back.
    std::string moved = ArchivePath() + ".moved";
    if (!MoveFileA(ArchivePath().c_str(), moved.c_str())) return false;
    return MoveFileA(moved.c_str(), ArchivePath().c_str());
  }
  // The run went through to its end; `notExtracted` entries were not extracted.
  void ExpectFinished(size_t notExtracted = 0) {
    ASSERT_FALSE(seam.Messages().empty());
    EXPECT_EQ(seam.Messages().back(), archiver::ExtractDoneText(notExtracted));
    if (notExtracted == 0) {
      EXPECT_EQ(seam.Messages().back(), kBytesExtractDone);
    }
    ASSERT_EQ(seam.explorerStarts.size(), 1u);
    EXPECT_EQ(seam.explorerStarts[0].first, tree->Path("out\\arc"));
    EXPECT_EQ(seam.explorerStarts[0].second, "");
    EXPECT_EQ(seam.closeRequests, 1);
    EXPECT_TRUE(ArchiveClosed());
  }
};

TEST(Texts, ExtractionMessagesAreCodePage949Bytes) {
  EXPECT_STREQ(archiver::kTextExtractDone, kBytesExtractDone);
  EXPECT_STREQ(archiver::kTextFolderNotCreated, kBytesFolderNotCreated);
}

TEST_F(ExtractTest, ListingFillsTheRowsFromTheIndex) {
  std::string block = DeflateBytes(std::string(1536, 'a'));
  WriteArchive(BuildArchive(block, "DIRECTORY|d|-|0|0|0\r\nFILE|d\\a.txt|0|1536|" +
                                       std::to_string(block.size()) + "|99.00 %\r\n"));
  ASSERT_TRUE(Analyse());
  EXPECT_EQ(seam.openAsked, 1);
  ASSERT_EQ(form->entryList.Count(), 2u);
  EXPECT_EQ(Caption(0), "d");
  EXPECT_EQ(form->entryList.Item(0).subItems, (std::vector<std::string>{"-", "", "", "-", "0"}));
  EXPECT_EQ(Caption(1), "d\\a.txt");
  EXPECT_EQ(form->entryList.Item(1).subItems,
            (std::vector<std::string>{"1.50 KBytes", "", "", "0", std::to_string(block.size())}));
  ExpectFinished();
  EXPECT_EQ(ReadFileBytes(Out("d\\a.txt")), std::string(1536, 'a'));
}

// A line that cannot be listed stops the analysis there: the rows so far stay, the archive is
// closed and nothing is extracted.
TEST_F(ExtractTest, LinesThatCannotBeListedStopTheAnalysis) {
  struct Case {
    const char* secondLine;
    const char* error;
    const char* lastCaption;
  };
  const Case cases[] = {
      {"FILE", "List index out of bounds (1).", ""},
      {"FILE|b.txt", "List index out of bounds (2).", "b.txt"},
      {"FILE|b.txt|0", "List index out of bounds (3).", "b.txt"},
      {"FILE|b.txt|0|1", "List index out of bounds (4).", "b.txt"},
      {"FILE|b.txt|0|12x|8|0", "'12x' is not a valid integer value.", "b.txt"},
      {"FILE|b.txt|0||8|0", "'' is not a valid integer value.", "b.txt"},
  };
  std::string block = DeflateBytes("first");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondLine);
    seam.shown.clear();
    WriteArchive(BuildArchive(block, "FILE|a.txt|0|5|" + std::to_string(block.size()) +
                                         "|0 %\r\n" + c.secondLine + "\r\nFILE|c.txt|0|5|8|0\r\n"));
    Click(form->analyseButton);
    EXPECT_FALSE(form->Running());
    ASSERT_EQ(seam.shown.size(), 1u);
    EXPECT_EQ(seam.shown[0].kind, Shown::Error);
    EXPECT_EQ(seam.shown[0].text, c.error);
    ASSERT_EQ(form->entryList.Count(), 2u);
    EXPECT_EQ(Caption(0), "a.txt");
    EXPECT_EQ(Caption(1), c.lastCaption);
    EXPECT_FALSE(Exists(Out("a.txt")));
    EXPECT_TRUE(ArchiveClosed());
  }
}

TEST_F(ExtractTest, ArchiveWrittenByThePipelineComesBackWhole) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"src\\empty.txt", ""},
      {"src\\text.txt", TextBytes(250000, 5)},
      {"src\\c102400.bin", NoiseBytes(102400, 6)},
      {"src\\deep\\er\\" + kKorean + " Bob's notes.txt", "apostrophe and Korean"},
  };
  for (auto& f : files) tree->File(f.first, f.second);
  tree->Folder("src\\zz-empty");
  {
    RecordingSeam writerSeam;
    writerSeam.saveName = ArchivePath();
    archiver::MainWindow writer(writerSeam, false);
    writer.OnFilesDropped({Wide(tree->Path("src"))});
    writer.OnCompressClick();
    ASSERT_TRUE(PumpUntil([&] { return !writer.Running(); }));
    ASSERT_EQ(writerSeam.Messages(), std::vector<std::string>{kBytesCompressDone});
  }
  ASSERT_TRUE(Analyse());
  ExpectFinished();
  EXPECT_TRUE(seam.Errors().empty());
  for (auto& f : files) EXPECT_EQ(ReadFileBytes(Out(f.first)), f.second) << f.first;
  EXPECT_TRUE(CreateDirectoryA(Out("src\\zz-empty").c_str(), nullptr) == FALSE &&
              GetLastError() == ERROR_ALREADY_EXISTS);
}

TEST_F(ExtractTest, HandBuiltArchivesExtractAsTheirIndexSays) {
  struct Case {
    const char* name;
    std::vector<FixtureEntry> entries;
    std::vector<std::string> folders;  // that must exist afterwards
  };
  const std::vector<Case> cases = {
      {"nested folders without folder lines",
       {{"a\\b\\c\\deep.txt", "deep"}, {"a\\top.txt", "top"}},
       {"a\\b\\c"}},
      {"an existing file is replaced", {{"exists.txt", "new content"}}, {}},
      {"apostrophe and Korean names",
       {{"Bob's notes.txt", "notes"}, {kKorean + "\\" + kKorean + ".txt", "korean"}},
       {kKorean}},
      {"empty files", {{"e1", ""}, {"sub\\e2", ""}}, {"sub"}},
      {"folders only", {{"f1", "", true}, {"f1\\f2", "", true}, {"f3", "", true}},
       {"f1\\f2", "f3"}},
      {"no lines at all", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form = std::make_unique<archiver::MainWindow>(seam, false);
    seam = RecordingSeam{};
    seam.openName = ArchivePath();
    tree->File("out\\exists.txt", "old content that is longer");
    WriteArchive(ArchiveOf(c.entries));
    ASSERT_TRUE(Analyse());
    ExpectFinished();
    EXPECT_EQ(seam.shown.size(), 1u);
    for (const FixtureEntry& e : c.entries) {
      if (e.folder) continue;
      EXPECT_EQ(ReadFileBytes(Out(e.path)), e.content) << e.path;
    }
    for (const std::string& f : c.folders) {
      DWORD a = GetFileAttributesA(Out(f).c_str());
      EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) << f;
    }
  }
}

TEST_F(ExtractTest, CancelMidEntryKeepsWhatWasWrittenAndASecondAnalysisStartsOver) {
  // Large enough that the cancel lands while its worker inflates it.
  std::string big = TextBytes(64 << 20, 8);
  WriteArchive(
      ArchiveOf({{"1-small.txt", "small"}, {"2-big.txt", big}, {"3-last.txt", "last"}}, true));
  Click(form->analyseButton);
  // Cancel once the first entry is written for good: the gauge follows the first row not yet
  // done, and the small entry is too small to move it, so it moves only after that entry.
  ASSERT_TRUE(PumpUntil([&] { return form->gauge.Progress() > 0; }));
  Click(form->cancelExtractButton);
  ASSERT_TRUE(WaitForRunEnd());

  ASSERT_EQ(seam.shown.size(), 1u);
  std::string text = seam.shown[0].text;
  ASSERT_EQ(text.rfind(kBytesCancelled, 0), 0u) << text;
  std::string count = text.substr(std::strlen(kBytesCancelled));
  EXPECT_EQ(count.find_first_not_of("0123456789"), std::string::npos) << count;
  EXPECT_LT(std::stoll(count), static_cast<long long>(big.size()));
  EXPECT_EQ(ReadFileBytes(Out("1-small.txt")), "small");
  EXPECT_FALSE(Exists(Out("2-big.txt")));
  EXPECT_FALSE(Exists(Out("3-last.txt")));
  EXPECT_EQ(seam.closeRequests, 0);
  EXPECT_TRUE(ArchiveClosed());
  form->OnCancelExtractClick();  // nothing runs: nothing happens

  // Again from the first entry, without asking for the archive.
  seam.shown.clear();
  ASSERT_TRUE(Analyse());
  EXPECT_EQ(seam.openAsked, 1);
  ExpectFinished();
  EXPECT_EQ(ReadFileBytes(Out("2-big.txt")), big);
  EXPECT_EQ(ReadFileBytes(Out("3-last.txt")), "last");
}

// While an extraction runs, a second analysis is not started; closing the window ends the
// worker cleanly, with no report on the gone window.
TEST_F(ExtractTest, AnalysisDuringARunIsIgnoredAndClosingEndsCleanly) {
  WriteArchive(ArchiveOf({{"big.txt", TextBytes(64 << 20, 10)}, {"after.txt", "after"}}, true));
  Click(form->analyseButton);
  ASSERT_TRUE(form->Running());
  Click(form->analyseButton);
  EXPECT_TRUE(form->Running());
  EXPECT_EQ(form->entryList.Count(), 2u);
  EXPECT_EQ(seam.openAsked, 1);

  DWORD start = GetTickCount();
  SendMessageA(form->hwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(form->hwnd(), nullptr);
  form.reset();
  EXPECT_LT(GetTickCount() - start, 20000u);
  PumpPending();
  EXPECT_TRUE(seam.shown.empty());
  EXPECT_FALSE(Exists(Out("after.txt")));
  EXPECT_TRUE(ArchiveClosed());
}

// A drop during an extraction is ignored: the rows stay the archive's index and the run goes
// on to its end.
TEST_F(ExtractTest, DropDuringAnExtractionChangesNothing) {
  const std::string big = TextBytes(32 << 20, 13);
  WriteArchive(ArchiveOf({{"big.txt", big}, {"after.txt", "after"}}, true));
  tree->File("dropped.txt", "dropped");
  Click(form->analyseButton);
  ASSERT_TRUE(form->Running());
  Drop({tree->Path("dropped.txt")});
  EXPECT_EQ(form->entryList.Count(), 2u);
  EXPECT_EQ(form->Rows().size(), 2u);
  ASSERT_TRUE(WaitForRunEnd());
  ExpectFinished();
  EXPECT_TRUE(seam.Errors().empty());
  EXPECT_EQ(ReadFileBytes(Out("big.txt")), big);
  EXPECT_EQ(ReadFileBytes(Out("after.txt")), "after");
  EXPECT_FALSE(Exists(Out("dropped.txt")));
}

// A double click on a listed row, with no run in progress, extracts that entry alone.
TEST_F(ExtractTest, DoubleClickExtractsTheSelectedEntryWhenIdle) {
  std::string big = TextBytes(64 << 20, 9);
  WriteArchive(ArchiveOf({{"big.txt", big}, {"two.txt", "two"}, {"dir", "", true}}, true));
  Click(form->analyseButton);
  form->OnRowDoubleClick();  // during a run: nothing
  Click(form->cancelExtractButton);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_FALSE(Exists(Out("two.txt")));

  auto select = [&](int row) {
    ListView_SetItemState(form->entryList.hwnd(), -1, 0, LVIS_SELECTED);
    ListView_SetItemState(form->entryList.hwnd(), row, LVIS_SELECTED, LVIS_SELECTED);
  };
  seam.shown.clear();
  select(1);
  NMHDR nm{form->entryList.hwnd(), 0, static_cast<UINT>(NM_DBLCLK)};
  SendMessageA(form->hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(ReadFileBytes(Out("two.txt")), "two");
  EXPECT_FALSE(Exists(Out("big.txt")));
  EXPECT_FALSE(Exists(Out("dir")));
  EXPECT_TRUE(seam.shown.empty());
  EXPECT_EQ(seam.closeRequests, 0);
  EXPECT_TRUE(ArchiveClosed());

  select(2);  // a folder row creates its folder
  form->OnRowDoubleClick();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(GetFileAttributesA(Out("dir").c_str()) & FILE_ATTRIBUTE_DIRECTORY);

  // A row of a drop carries no block: nothing happens.
  tree->File("dropped.txt", "d");
  Drop({tree->Path("dropped.txt")});
  select(3);
  form->OnRowDoubleClick();
  EXPECT_FALSE(form->Running());
  EXPECT_TRUE(seam.shown.empty());
}

// Archives that are not what their index says: a clear error, the archive closed, the window
// open; what was written before stays.
TEST_F(ExtractTest, HostileAndDamagedArchives) {
  const std::string good = DeflateBytes("good entry");
  const std::string second = DeflateBytes(TextBytes(300000, 4));
  std::string damaged = second;
  for (size_t i = 100; i < 140; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
  auto line = [](const std::string& path, size_t offset, size_t size, size_t stored) {
    return "FILE|" + path + "|" + std::to_string(offset) + "|" + std::to_string(size) + "|" +
           std::to_string(stored) + "|0 %\r\n";
  };
  std::string valid = ArchiveOf({{"a.txt", "a"}});
  std::string hugeIndexLength = valid;
  hugeIndexLength[hugeIndexLength.size() - 13 + 6] = '\x7f';
  std::string brokenIndex = valid;
  brokenIndex[brokenIndex.size() - 16] ^= 0x33;

  struct Case {
    const char* name;
    std::string archive;
    const char* errorPart;        // in the one error shown
    std::vector<std::string> written;
  };
  const std::vector<Case> cases = {
      {"not an archive", NoiseBytes(5000, 77), "is not a valid archive", {}},
      {"shorter than a trailer", "tiny", "is not a valid archive", {}},
      {"index length beyond the file", hugeIndexLength, "is not a valid archive", {}},
      {"damaged index block", brokenIndex, "is not a valid archive", {}},
      {"offset beyond the file", BuildArchive(good, line("x.txt", 999999, 10, good.size())),
       "lies outside the file", {}},
      {"stored size beyond the file", BuildArchive(good, line("x.txt", 0, 10, 1u << 30)),
       "lies outside the file", {}},
      // Both programs refuse a sign in a number field (the one verdict on a line).
      {"negative offset", BuildArchive(good, "FILE|x.txt|-5|10|8|0\r\n"),
       "'-5' is not a valid integer value", {}},
      {"damaged block in the middle",
       BuildArchive(good + damaged + good,
                    line("1.txt", 0, 10, good.size()) +
                        line("2.txt", good.size(), 300000, damaged.size()) +
                        line("3.txt", good.size() + damaged.size(), 10, good.size())),
       "\"2.txt\"", {"1.txt"}},
      {"truncated block",
       BuildArchive(good + second, line("1.txt", 0, 10, good.size()) +
                                       line("2.txt", good.size(), 300000, second.size() / 2)),
       "\"2.txt\"", {"1.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form = std::make_unique<archiver::MainWindow>(seam, false);
    seam = RecordingSeam{};
    seam.openName = ArchivePath();
    for (const char* f : {"1.txt", "2.txt", "3.txt", "x.txt"}) DeleteFileA(Out(f).c_str());
    WriteArchive(c.archive);
    Click(form->analyseButton);
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_EQ(seam.shown.size(), 1u);
    EXPECT_EQ(seam.shown[0].kind, Shown::Error);
    EXPECT_NE(seam.shown[0].text.find(c.errorPart), std::string::npos) << seam.shown[0].text;
    EXPECT_EQ(seam.shown[0].text.back(), '.');
    EXPECT_EQ(seam.closeRequests, 0);
    EXPECT_TRUE(ArchiveClosed());
    for (const char* f : {"1.txt", "2.txt", "3.txt", "x.txt"}) {
      bool expected = false;
      for (const std::string& w : c.written) expected = expected || w == f;
      EXPECT_EQ(Exists(Out(f)), expected) << f;
    }
  }
}

// Paths that would leave the extraction folder, and folders that cannot be made, are reported
// like a folder that was not created; the other entries are extracted. The first five failures
// get their box, and the last box counts them all.
TEST_F(ExtractTest, RefusedPathsAndUncreatableFoldersAreReportedAndPassedOver) {
  tree->File("out\\blocker", "a file where a folder should be");
  tree->File("out\\readonly.txt", "keep");
  ASSERT_TRUE(SetFileAttributesA(Out("readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  WriteArchive(ArchiveOf({{"..\\evil.txt", "x"},
                          {"ok1.txt", "1"},
                          {"C:\\evil.txt", "x"},
                          {"\\evil.txt", "x"},
                          {"a\\..\\..\\evil.txt", "x"},
                          {"CON", "x"},
                          {"..\\evildir", "", true},
                          {"blocker\\inside.txt", "x"},
                          {"blocker\\dir", "", true},
                          {"readonly.txt", "changed"},
                          {"ok2.txt", "2"}}));
  ASSERT_TRUE(Analyse());
  // Nine entries fail; the boxes of the first five are shown, the final box counts all nine.
  const std::string dir = tree->Path("out\\");  // the extraction folder, one separator
  const std::vector<std::string> expected = {
      dir + "..\\evil.txt\r\n" + kBytesFolderNotCreated,
      dir + "C:\\evil.txt\r\n" + kBytesFolderNotCreated,
      dir + "\\evil.txt\r\n" + kBytesFolderNotCreated,
      dir + "a\\..\\..\\evil.txt\r\n" + kBytesFolderNotCreated,
      dir + "CON\r\n" + kBytesFolderNotCreated,
      std::string(kBytesExtractDone) + "\r\n" + kBytesNotExtractedCount + "9" + kBytesCountUnit,
  };
  EXPECT_EQ(seam.Messages(), expected);
  ASSERT_EQ(seam.explorerStarts.size(), 1u);
  EXPECT_EQ(seam.closeRequests, 1);
  EXPECT_EQ(ReadFileBytes(Out("ok1.txt")), "1");
  EXPECT_EQ(ReadFileBytes(Out("ok2.txt")), "2");
  SetFileAttributesA(Out("readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFileBytes(Out("readonly.txt")), "keep");
  EXPECT_FALSE(Exists(tree->Path("evil.txt")));
  EXPECT_FALSE(Exists(tree->Path("evildir")));
  EXPECT_TRUE(seam.Errors().empty());
}

// Offsets are 64-bit: an entry block that starts beyond 4 GiB is read (a sparse file).
TEST_F(ExtractTest, EntryBlockBeyondFourGigabytesIsRead) {
  const int64_t offset = (5LL << 30) + 12345;
  std::string block = DeflateBytes("far away");
  std::string index = "FILE|far.txt|" + std::to_string(offset) + "|8|" +
                      std::to_string(block.size()) + "|0 %\r\n";
  std::string tail = BuildArchive(block, index);  // the block, the index block, the trailer
  HANDLE h = CreateFileA(ArchivePath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER at;
  at.QuadPart = offset;
  DWORD written = 0;
  bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) &&
            WriteFile(h, tail.data(), static_cast<DWORD>(tail.size()), &written, nullptr);
  CloseHandle(h);
  if (!ok) GTEST_SKIP() << "the file system cannot hold a sparse file of 5 GiB";
  ASSERT_TRUE(Analyse());
  ExpectFinished();
  EXPECT_EQ(ReadFileBytes(Out("far.txt")), "far away");
  DeleteFileA(ArchivePath().c_str());
}

}  // namespace
}  // namespace test
