// Whole compression runs on the hidden real form: the archive read back with the project's
// reader, the row texts, what the user is shown, cancel, self-extractors and the error paths.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include "archiver/text/Messages.h"
#include "PipelineTestSupport.h"
#include "archiver/text/FormatByteSize.h"
#include "archiver/text/RunTexts.h"
#include "archive/EntryCodec.h"
#include "win32/File.h"

namespace test {
namespace {

class CompressTest : public FormTest {
 protected:
  std::string ArchivePath() { return tree->Path("out\\result.kbp"); }
  void SetUp() override {
    FormTest::SetUp();
    tree->Folder("out");
    seam.saveName = ArchivePath();
  }
  std::string Stub() {
    std::string stub = "MZ-stub-" + NoiseBytes(3000, 7);
    tree->File("program\\start.dat", stub);
    return stub;
  }
  // The entry block of a file as the pipeline writes it.
  static std::string Deflated(const std::string& bytes) {
    kbp::ByteBuffer out;
    EXPECT_EQ(kbp::DeflateAll(bytes.data(), bytes.size(), &out), kbp::Error::None);
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
  }
  bool RunToEnd() {
    form->OnCompressClick();
    return WaitForRunEnd();
  }
};

TEST(Texts, MessagesAreCodePage949Bytes) {
  EXPECT_STREQ(archiver::kTextCompressDone, kBytesCompressDone);
  EXPECT_STREQ(archiver::kTextCancelled, kBytesCancelled);
  EXPECT_STREQ(archiver::kStatusCompressing, kBytesCompressing);
  EXPECT_STREQ(archiver::kStatusCompressed, kBytesCompressed);
  EXPECT_STREQ(archiver::kColumnPath, "\xb3\xbb\xba\xce\xb0\xe6\xb7\xce");  // 내부경로
  EXPECT_STREQ(archiver::kColumnSize, "\xc5\xa9\xb1\xe2");                  // 크기
}

TEST_F(CompressTest, WholeRunWritesTheRowsAsAnArchive) {
  const std::string korean = "\xc7\xd1\xb1\xdb\x20\xc6\xc4\xc0\xcf.txt";  // 한글 파일.txt
  std::string contents[] = {
      "",                        // empty file
      std::string(1000, 'x'),    // small: the ratio of its finished block
      TextBytes(102400, 1),      // exactly one chunk
      TextBytes(102401, 2),      // one chunk and one byte
      NoiseBytes(300000, 3),     // does not compress
      "korean name",
  };
  // "top" holds only a folder before the first file, so a folder line comes first.
  tree->File("top\\lead\\first.txt", "first");
  tree->File("src\\empty.txt", contents[0]);
  tree->File("src\\small.txt", contents[1]);
  tree->File("src\\c102400.bin", contents[2]);
  tree->File("src\\c102401.bin", contents[3]);
  tree->File("src\\noise.bin", contents[4]);
  tree->File("src\\" + korean, contents[5]);
  tree->Folder("src\\zz-last-empty-folder");
  Drop({tree->Path("top"), tree->Path("src")});
  ASSERT_EQ(form->entryList.Count(), 9u);

  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(seam.Errors().empty()) << seam.Errors()[0];
  EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesCompressDone});
  EXPECT_EQ(seam.saveAsked, 1);
  std::string folder = tree->Path("out\\");
  ASSERT_EQ(seam.explorerStarts.size(), 1u);
  EXPECT_EQ(seam.explorerStarts[0].first, folder);
  EXPECT_EQ(seam.explorerStarts[0].second, folder);
  EXPECT_EQ(seam.closeRequests, 1);
  EXPECT_EQ(form->gauge.Progress(), 100);

  ReadArchive archive = ReadArchiveFile(ArchivePath());
  ASSERT_TRUE(archive.ok) << archive.problem;
  struct Line {
    const char* kind;
    std::string path;
    std::string content;
  };
  const std::vector<Line> expected = {
      {"DIRECTORY", "top\\lead", ""},
      {"FILE", "top\\lead\\first.txt", "first"},
      {"FILE", "src\\c102400.bin", contents[2]},
      {"FILE", "src\\c102401.bin", contents[3]},
      {"FILE", "src\\empty.txt", contents[0]},
      {"FILE", "src\\noise.bin", contents[4]},
      {"FILE", "src\\small.txt", contents[1]},
      {"FILE", "src\\" + korean, contents[5]},
      {"DIRECTORY", "src\\zz-last-empty-folder", ""},
  };
  ASSERT_EQ(archive.entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ReadEntry& e = archive.entries[i];
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(e.kind, expected[i].kind);
    EXPECT_EQ(e.path, expected[i].path);
    EXPECT_EQ(Caption(i), expected[i].path);
    if (e.kind == "DIRECTORY") {
      EXPECT_EQ(e.offset + e.size + e.stored + e.ratio, "-000");
      EXPECT_EQ(Sub(i, 2), "-");
      continue;
    }
    EXPECT_EQ(e.content, expected[i].content);
    EXPECT_EQ(e.size, std::to_string(expected[i].content.size()));
    EXPECT_EQ(e.stored, std::to_string(Deflated(expected[i].content).size()));
    EXPECT_EQ(Sub(i, 2), kBytesCompressed + e.ratio);
  }
  // Row and line texts of single entries.
  EXPECT_EQ(archive.entries[4].ratio, "0.00 %");
  EXPECT_EQ(archive.entries[4].stored, "8");
  EXPECT_EQ(Sub(4, 0), "0.00 Bytes / 8.00 Bytes");
  // The true ratio (it was once taken before the stream's end: "99.80 %").
  const double smallBlock = static_cast<double>(Deflated(contents[1]).size());
  EXPECT_EQ(archive.entries[6].ratio,
            archiver::FormatRatio(static_cast<float>((1.0 - smallBlock / 1000.0) * 100.0)));
  EXPECT_NE(archive.entries[6].ratio, "99.80 %");
  EXPECT_EQ(archive.entries[2].size, "102400");
  EXPECT_EQ(Sub(2, 0).rfind("100.00 KBytes / ", 0), 0u) << Sub(2, 0);

  std::string bytes = ReadFileBytes(ArchivePath());
  EXPECT_EQ(bytes.substr(bytes.size() - 5), std::string(5, '\xff'));
  std::string emptyBlock = bytes.substr(std::stoll(archive.entries[4].offset), 8);
  EXPECT_EQ(emptyBlock, std::string("\x78\xda\x03\x00\x00\x00\x00\x01", 8));
}

TEST_F(CompressTest, FoldersOnlyGiveAnArchiveWithoutBlocks) {
  tree->Folder("only\\a");
  tree->Folder("only\\b\\c");
  Drop({tree->Path("only")});
  ASSERT_TRUE(RunToEnd());
  ReadArchive archive = ReadArchiveFile(ArchivePath());
  ASSERT_TRUE(archive.ok) << archive.problem;
  EXPECT_EQ(archive.indexBlockPos, archive.extensionBytes);  // the index behind the block alone
  EXPECT_GT(archive.extensionBytes, 0);
  ASSERT_EQ(archive.entries.size(), 3u);
  EXPECT_EQ(archive.entries[2].path, "only\\b\\c");
  EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesCompressDone});
}

TEST_F(CompressTest, NothingHappensWithoutRowsOrWithoutAName) {
  form->OnCompressClick();  // no rows
  EXPECT_EQ(seam.saveAsked, 0);
  form->OnCancelCompressClick();  // no run: nothing
  tree->File("a", "a");
  Drop({tree->Path("a")});
  seam.saveName.clear();  // the dialog is cancelled
  form->OnCompressClick();
  EXPECT_EQ(seam.saveAsked, 1);
  EXPECT_FALSE(form->Running());
  EXPECT_FALSE(Exists(ArchivePath()));
  EXPECT_TRUE(seam.shown.empty());
}

TEST_F(CompressTest, ArchiveThatCannotBeCreatedIsReportedInTheErrorBox) {
  tree->File("a", "a");
  Drop({tree->Path("a")});
  seam.saveName = tree->Path("missing-folder\\x.kbp");
  Click(form->compressButton);
  ASSERT_EQ(seam.Errors().size(), 1u);
  const std::string text = seam.Errors()[0];
  EXPECT_EQ(text.rfind("Cannot create file \"" + seam.saveName + "\". ", 0), 0u) << text;
  EXPECT_EQ(text.back(), '.');
  EXPECT_FALSE(form->Running());
}

TEST_F(CompressTest, SelfExtractorKeepsOnlyTheExe) {
  std::string stub = Stub();
  std::string exe = tree->Path("out\\result.exe");
  tree->File("out\\result.exe", "an older file of that name");
  tree->File("data\\a.txt", TextBytes(5000, 9));
  tree->File("data\\b.txt", "b");
  Drop({tree->Path("data")});

  form->OnSelfExtractorClick();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(seam.Errors().empty()) << seam.Errors()[0];
  EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesCompressDone});
  EXPECT_FALSE(Exists(ArchivePath()));

  std::string bytes = ReadFileBytes(exe);
  ASSERT_GT(bytes.size(), stub.size() + 8);
  EXPECT_EQ(bytes.substr(0, stub.size()), stub);
  uint64_t s = 0;
  for (int i = 7; i >= 0; --i) s = (s << 8) | static_cast<uint8_t>(bytes[bytes.size() - 8 + i]);
  EXPECT_EQ(s, stub.size());
  ReadArchive archive = ReadArchiveFile(exe, true);
  ASSERT_TRUE(archive.ok) << archive.problem;
  EXPECT_EQ(archive.base, static_cast<int64_t>(stub.size()));
  ASSERT_EQ(archive.entries.size(), 2u);
  EXPECT_EQ(archive.entries[0].content, TextBytes(5000, 9));

  // The mode was used up: the next run writes a plain archive again.
  form->OnCompressClick();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(ReadArchiveFile(ArchivePath()).ok);
}

// A self-extractor that cannot be written: the error is shown, the finished archive stays, no
// partial program is left, the window stays open.
TEST_F(CompressTest, SelfExtractorFailureKeepsTheArchive) {
  struct Case {
    const char* name;
    bool withStub;
    bool exeIsFolder;
    const char* errorStart;
  };
  const Case cases[] = {
      {"stub missing", false, false, "Cannot open file \""},
      {"exe cannot be created", true, true, "Cannot create file \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form = std::make_unique<archiver::MainWindow>(seam, false);
    seam.shown.clear();
    seam.closeRequests = 0;
    DeleteFileA(tree->Path("program\\start.dat").c_str());
    if (c.withStub) Stub();
    if (c.exeIsFolder) tree->Folder("out\\result.exe");
    tree->File("in\\a.txt", "aaa");
    Drop({tree->Path("in")});

    form->OnSelfExtractorClick();
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_EQ(seam.shown.size(), 1u);
    EXPECT_EQ(seam.shown[0].kind, Shown::Error);
    EXPECT_EQ(seam.shown[0].text.rfind(c.errorStart, 0), 0u) << seam.shown[0].text;
    EXPECT_EQ(seam.closeRequests, 0);
    EXPECT_TRUE(seam.explorerStarts.empty());
    ReadArchive archive = ReadArchiveFile(ArchivePath());
    ASSERT_TRUE(archive.ok) << archive.problem;
    EXPECT_EQ(archive.entries.size(), 1u);
    if (!c.exeIsFolder) {
      EXPECT_FALSE(Exists(tree->Path("out\\result.exe")));
    }
    // The archive was closed: it can be removed.
    EXPECT_TRUE(DeleteFileA(ArchivePath().c_str()));
  }
}

TEST_F(CompressTest, CancelLeavesThePartialArchiveAndANewRunStartsClean) {
  std::string first = TextBytes(20000, 11);
  tree->File("c\\1-first.txt", first);
  tree->File("c\\2-big.txt", TextBytes(24 << 20, 12));
  tree->File("c\\3-last.txt", "last");
  Drop({tree->Path("c")});

  form->OnCompressClick();
  // Cancel once the first file is stored and the big one is being compressed.
  ASSERT_TRUE(PumpUntil([&] {
    return Sub(0, 2).rfind(kBytesCompressed, 0) == 0 && Sub(1, 2) == kBytesCompressing;
  }));
  Click(form->cancelCompressButton);
  ASSERT_TRUE(WaitForRunEnd());

  ASSERT_EQ(seam.shown.size(), 1u);
  const std::string& text = seam.shown[0].text;
  EXPECT_EQ(seam.shown[0].kind, Shown::Message);
  ASSERT_EQ(text.rfind(kBytesCancelled, 0), 0u) << text;
  std::string count = text.substr(std::strlen(kBytesCancelled));
  ASSERT_FALSE(count.empty());
  EXPECT_EQ(count.find_first_not_of("0123456789"), std::string::npos) << count;
  EXPECT_GE(std::stoll(count), 2);  // at least the big file's header (it is deflated in pieces)
  EXPECT_LT(std::stoll(count), 12 << 20);  // far from the whole file
  EXPECT_EQ(seam.closeRequests, 0);
  EXPECT_EQ(Sub(1, 2), kBytesCompressing);  // the cancelled row keeps its status
  // The archive holds the first block only: no index, no trailer.
  EXPECT_EQ(ReadFileBytes(ArchivePath()), Deflated(first));

  // A new run replaces it, without asking for a name, and holds this run's lines only.
  seam.shown.clear();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(seam.saveAsked, 1);
  ReadArchive archive = ReadArchiveFile(ArchivePath());
  ASSERT_TRUE(archive.ok) << archive.problem;
  ASSERT_EQ(archive.entries.size(), 3u);
  EXPECT_EQ(archive.entries[0].path, "c\\1-first.txt");
  EXPECT_EQ(archive.entries[2].content, "last");
  EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesCompressDone});
}

TEST_F(CompressTest, RowsDroppedDuringARunAreStored) {
  tree->File("big.txt", TextBytes(4 << 20, 21));
  tree->File("late.txt", "dropped while the first file was compressed");
  Drop({tree->Path("big.txt")});
  form->OnCompressClick();
  ASSERT_TRUE(form->Running());
  Drop({tree->Path("late.txt")});  // before any report can have run
  ASSERT_TRUE(WaitForRunEnd());
  ReadArchive archive = ReadArchiveFile(ArchivePath());
  ASSERT_TRUE(archive.ok) << archive.problem;
  ASSERT_EQ(archive.entries.size(), 2u);
  EXPECT_EQ(archive.entries[1].content, "dropped while the first file was compressed");
}

// While a compression runs, the other commands do nothing: "자동 압축 풀림" leaves the .kbp run
// as it is (no self-extractor, the archive stays), and neither an analysis, an extraction nor a
// double click touches the rows or the run.
TEST_F(CompressTest, OtherCommandsDuringACompressionDoNothing) {
  Stub();
  tree->File("m\\big.txt", TextBytes(8 << 20, 71));
  tree->File("m\\small.txt", "small");
  Drop({tree->Path("m")});
  seam.openName = tree->Path("out\\other.kbp");
  Click(form->compressButton);
  ASSERT_TRUE(form->Running());
  archiver::Run* run = form->CurrentRun();
  Click(form->selfExtractorButton);
  Click(form->compressButton);
  Click(form->analyseButton);
  Click(form->extractButton);
  ListView_SetItemState(form->entryList.hwnd(), 0, LVIS_SELECTED, LVIS_SELECTED);
  NMHDR nm{form->entryList.hwnd(), 0, static_cast<UINT>(NM_DBLCLK)};
  SendMessageA(form->hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  EXPECT_EQ(form->CurrentRun(), run);
  EXPECT_EQ(form->entryList.Count(), 2u);
  EXPECT_EQ(seam.openAsked, 0);
  EXPECT_EQ(seam.saveAsked, 1);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesCompressDone});
  ReadArchive archive = ReadArchiveFile(ArchivePath());
  ASSERT_TRUE(archive.ok) << archive.problem;
  EXPECT_EQ(archive.entries.size(), 2u);
  EXPECT_FALSE(Exists(tree->Path("out\\result.exe")));
}

// A run of many small rows keeps the window painting: the rows' reports, posted one after the
// other, would otherwise always come before painting (and before a click on the cancel
// button) until the run ends.
TEST_F(CompressTest, WindowPaintsDuringARunOfSmallRows) {
  // Bytes without repeats: level 9 gets through them fastest, so the rows come quickest.
  uint32_t x = 1;
  for (int i = 0; i < 1500; ++i) {
    std::string bytes(6000, '\0');
    for (char& c : bytes) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    tree->File("many\\f" + std::to_string(i) + ".bin", bytes);
  }
  Drop({tree->Path("many")});
  ::ShowWindow(form->hwnd(), SW_SHOWNA);
  form->OnCompressClick();
  ASSERT_TRUE(form->Running());
  // The list, a window of its own, has nothing else that would paint it.
  const HWND list = form->entryList.hwnd();
  ::InvalidateRect(list, nullptr, FALSE);
  bool paintedDuringRun = false;
  MSG msg;
  const DWORD start = ::GetTickCount();
  while (form->Running() && ::GetTickCount() - start < 120000) {
    if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
    RECT dirty;
    if (form->Running() && !::GetUpdateRect(list, &dirty, FALSE)) paintedDuringRun = true;
  }
  ASSERT_FALSE(form->Running());
  EXPECT_TRUE(paintedDuringRun);
  EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesCompressDone});
}

// A file that cannot be loaded when its row is reached is reported and left out; the run goes
// on and the archive is valid.
TEST_F(CompressTest, FileThatCannotBeLoadedIsReportedAndLeftOut) {
  tree->File("d\\a.txt", "a");
  std::string locked = tree->File("d\\b.txt", "b");
  tree->File("d\\c.txt", "c");
  Drop({tree->Path("d")});
  HANDLE h = CreateFileA(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  bool ended = RunToEnd();
  CloseHandle(h);
  ASSERT_TRUE(ended);

  ASSERT_EQ(seam.shown.size(), 2u);
  EXPECT_EQ(seam.shown[0].kind, Shown::Error);
  EXPECT_EQ(seam.shown[0].text.rfind("Cannot open file \"" + locked + "\". ", 0), 0u)
      << seam.shown[0].text;
  // 압축완료, and 압축하지 못한 파일: 1개
  EXPECT_EQ(seam.shown[1].text,
            std::string(kBytesCompressDone) +
                "\r\n\xbe\xd0\xc3\xe0\xc7\xcf\xc1\xf6\x20\xb8\xf8\xc7\xd1\x20\xc6\xc4\xc0\xcf\x3a\x20"
                "1\xb0\xb3");
  ReadArchive archive = ReadArchiveFile(ArchivePath());
  ASSERT_TRUE(archive.ok) << archive.problem;
  ASSERT_EQ(archive.entries.size(), 2u);
  EXPECT_EQ(archive.entries[0].path, "d\\a.txt");
  EXPECT_EQ(archive.entries[1].path, "d\\c.txt");
  EXPECT_EQ(Sub(1, 2), "");
}

// A file removed by another program while the run compresses the files before it is reported
// and counted, and gets no line; its folder keeps its line.
TEST_F(CompressTest, FileDeletedDuringTheRunIsReportedAndGetsNoLine) {
  for (const char* name : {"src\\1.txt", "src\\2.txt", "src\\3.txt"})
    tree->File(name, TextBytes(8 << 20, static_cast<uint32_t>(name[4])));
  const std::string victim = tree->File("src\\zsub\\victim.txt", "victim");
  Drop({tree->Path("src")});
  ASSERT_EQ(Caption(4), "src\\zsub\\victim.txt");

  form->OnCompressClick();
  ASSERT_TRUE(PumpUntil([&] { return Sub(0, 2) == kBytesCompressing; }));
  ASSERT_TRUE(DeleteFileW(Wide(victim).c_str()));
  ASSERT_TRUE(WaitForRunEnd());

  ASSERT_EQ(seam.shown.size(), 2u);
  EXPECT_EQ(seam.shown[0].kind, Shown::Error);
  EXPECT_EQ(seam.shown[0].text.rfind("Cannot open file \"" + victim + "\". ", 0), 0u)
      << seam.shown[0].text;
  EXPECT_EQ(seam.shown[1].text, archiver::CompressDoneText(1));
  ReadArchive archive = ReadArchiveFile(ArchivePath());
  ASSERT_TRUE(archive.ok) << archive.problem;
  std::vector<std::string> lines;
  for (const ReadEntry& e : archive.entries) lines.push_back(e.kind + " " + e.path);
  EXPECT_EQ(lines, (std::vector<std::string>{"FILE src\\1.txt", "FILE src\\2.txt",
                                             "FILE src\\3.txt", "DIRECTORY src\\zsub"}));
}

// Files are read and compressed in pieces: two files of 1 TiB (sparse), one at the head of the
// archive and one ahead of it, leave the memory of the process where it was.
TEST_F(CompressTest, FilesFarLargerThanMemoryKeepMemoryBounded) {
  for (const char* name : {"h\\huge1.bin", "h\\huge2.bin"}) {
    std::string huge = tree->File(name, "");
    HANDLE h = CreateFileW(Wide(huge).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = 1LL << 40;
    bool grown = SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    if (!grown) GTEST_SKIP() << "the file system cannot hold a sparse file of 1 TiB";
  }
  Drop({tree->Path("h")});
  form->SetWorkerCount(2);
  PROCESS_MEMORY_COUNTERS before{}, during{};
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
  form->OnCompressClick();
  ASSERT_TRUE(form->Running());
  PumpUntil([] { return false; }, 3000);
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &during, sizeof during));
  ASSERT_TRUE(form->Running());
  Click(form->cancelCompressButton);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_LT(during.WorkingSetSize, before.WorkingSetSize + (32u << 20))
      << before.WorkingSetSize << " bytes before, " << during.WorkingSetSize << " during";
  // The count is the head file's stream so far; the archive keeps nothing of it.
  ASSERT_EQ(seam.Messages().size(), 1u);
  EXPECT_EQ(seam.Messages()[0].rfind(kBytesCancelled, 0), 0u) << seam.Messages()[0];
  EXPECT_EQ(ReadFileBytes(ArchivePath()), "");
}

// Closing the window while a worker runs: no report runs on the gone window, nothing hangs.
TEST_F(CompressTest, ClosingWhileAWorkerRunsEndsCleanly) {
  tree->File("big.txt", TextBytes(24 << 20, 31));
  Drop({tree->Path("big.txt")});
  form->OnCompressClick();
  ASSERT_TRUE(form->Running());
  DWORD start = GetTickCount();
  SendMessageA(form->hwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(form->hwnd(), nullptr);
  EXPECT_LT(GetTickCount() - start, 20000u);
  form.reset();
  PumpPending();
  EXPECT_TRUE(seam.shown.empty());
  // The partial archive is closed.
  EXPECT_TRUE(DeleteFileA(ArchivePath().c_str()));
}

// The end of a run closes the window from inside the last worker's report.
TEST_F(CompressTest, ClosingFromInsideTheLastReportEndsCleanly) {
  seam.destroyOnClose = true;
  tree->File("a.txt", TextBytes(300000, 41));
  tree->File("b.txt", TextBytes(300000, 42));
  Drop({tree->Path("a.txt"), tree->Path("b.txt")});
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(form->hwnd(), nullptr);
  form.reset();
  PumpPending();
  EXPECT_EQ(seam.closeRequests, 1);
  EXPECT_TRUE(ReadArchiveFile(ArchivePath()).ok);
}

}  // namespace
}  // namespace test
