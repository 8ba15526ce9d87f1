// Names and paths from outside: file names that code page 949 cannot hold exactly (stored under
// substitutes, their real names, times and marks in the extension block), paths given in every
// form the command line allows, hostile entry paths by the thousand, and output paths beyond
// MAX_PATH.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "PipelineTestSupport.h"
#include "archive/ExtensionBlock.h"
#include "win32/File.h"
#include "win32/FileStamp.h"
#include "win32/Paths.h"
#include "win32/SafeSave.h"
#include "win32/Text.h"

namespace test {
namespace {

const char kBytesExtractDone[] = "\xbe\xd0\xc3\xe0\xc7\xd8\xc1\xa6\x20\xbf\xcf\xb7\xe1";  // 압축해제 완료
// 압축을 풀지 못한 항목: and 개
const char kBytesNotExtractedCount[] =
    "\xbe\xd0\xc3\xe0\xc0\xbb\x20\xc7\xae\xc1\xf6\x20\xb8\xf8\xc7\xd1\x20\xc7\xd7\xb8\xf1\x3a\x20";
const char kBytesCountUnit[] = "\xb0\xb3";
// 압축파일의 부가 정보(날짜, 속성, 원래 이름)가 손상되어 사용하지 않습니다.
const char kBytesExtensionDamaged[] =
    "\xbe\xd0\xc3\xe0\xc6\xc4\xc0\xcf\xc0\xc7 \xba\xce\xb0\xa1 \xc1\xa4\xba\xb8(\xb3\xaf\xc2\xa5, "
    "\xbc\xd3\xbc\xba, \xbf\xf8\xb7\xa1 \xc0\xcc\xb8\xa7)\xb0\xa1 \xbc\xd5\xbb\xf3\xb5\xc7\xbe\xee "
    "\xbb\xe7\xbf\xeb\xc7\xcf\xc1\xf6 \xbe\xca\xbd\xc0\xb4\xcf\xb4\xd9.";
// 위의 항목을 포함한 ... 개 항목은 이름을 압축파일에 저장할 수 없어 목록에서 제외되었습니다.
const char kBytesLeftOutBefore[] =
    "\xc0\xa7\xc0\xc7\x20\xc7\xd7\xb8\xf1\xc0\xbb\x20\xc6\xf7\xc7\xd4\xc7\xd1\x20";
const char kBytesLeftOutAfter[] =
    "\xb0\xb3\x20\xc7\xd7\xb8\xf1\xc0\xba\x20\xc0\xcc\xb8\xa7\xc0\xbb\x20\xbe\xd0\xc3\xe0\xc6\xc4"
    "\xc0\xcf\xbf\xa1\x20\xc0\xfa\xc0\xe5\xc7\xd2\x20\xbc\xf6\x20\xbe\xf8\xbe\xee\x20\xb8\xf1\xb7"
    "\xcf\xbf\xa1\xbc\xad\x20\xc1\xa6\xbf\xdc\xb5\xc7\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e";

void WriteWide(const std::wstring& path, const std::string& bytes) {
  std::wstring folder = path.substr(0, win::FolderPartLength(path.c_str()));
  ASSERT_TRUE(win::ForceDirectories(folder.c_str()));
  ASSERT_EQ(win::SaveFileReplacing(path.c_str(), bytes.data(), bytes.size()), 0u);
}

std::string ReadWide(const std::wstring& path) {
  win::File f = win::File::OpenRead(path.c_str());
  if (!f.valid()) return "<missing>";
  std::string s(static_cast<size_t>(f.Size()), '\0');
  EXPECT_TRUE(f.Read(s.data(), s.size()));
  return s;
}

class NamesTest : public FormTest {
 protected:
  // Extracts `archive` with a form of its own (as "/d" does) and waits for the end.
  void ExtractWithNewForm(const std::vector<std::wstring>& args) {
    form = std::make_unique<archiver::MainWindow>(seam, false);
    ASSERT_TRUE(form->hwnd());
    seam.shown.clear();
    seam.explorerStarts.clear();
    RegistryStub registry;
    form->Startup(args, registry);
    ASSERT_TRUE(PumpUntil([&] { return !form->Running(); }));
  }
};


// A folder whose names best-fit mapping would turn into separators, bars or question marks:
// each such name is stored under its substitute ('_' for every character without an exact form),
// nothing outside the folder is read, the archive stays readable by a reader that follows the
// index, and the archiver's extraction gives every name back as it was, byte for byte.
TEST_F(NamesTest, NamesWithoutAnExactFormAreStoredUnderSubstitutesAndComeBack) {
  tree->File("secret.txt", "DECOY from the parent folder");
  const std::wstring src = Wide(tree->Path("src")) + L"\\";
  const std::wstring names[] = {
      L"..\x20A9secret.txt",              // won sign: would be "..\secret.txt"
      L"x\x00A6y.txt",                     // broken bar: would be "x|y.txt"
      L"\xD83D\xDE00.txt",                 // an emoji: would be "??.txt"
      L"\x0E2A\x0E27\x0E31\x0E2A.txt",     // Thai
      L"\xB620.txt",                       // 똠: extended range, trail byte 'c'
      L"\xD55C\xAE00.txt",                 // 한글
      L"\xD3F4\xB354\\\xD30C\xC77C.txt",   // 폴더\파일
  };
  for (const std::wstring& n : names)
    WriteWide(src + n, "bytes of entry " + std::to_string(&n - names));

  DropWide({src.substr(0, src.size() - 1)});
  EXPECT_TRUE(seam.Errors().empty()) << seam.Errors()[0];
  ASSERT_EQ(form->entryList.Count(), 8u);  // the seven files and the folder 폴더

  seam.saveName = tree->Path("arc.kbp");
  form->OnCompressClick();
  ASSERT_TRUE(WaitForRunEnd());
  ASSERT_EQ(seam.Messages(), std::vector<std::string>{kBytesCompressDone});

  ReadArchive archive = ReadArchiveFile(tree->Path("arc.kbp"));
  ASSERT_TRUE(archive.ok) << archive.problem;
  std::set<std::string> paths;
  for (const ReadEntry& e : archive.entries) {
    paths.insert(e.path);
    EXPECT_EQ(e.content.find("DECOY"), std::string::npos) << e.path;
  }
  EXPECT_EQ(paths, (std::set<std::string>{"src\\.._secret.txt", "src\\x_y.txt", "src\\_.txt",
                                          "src\\____.txt", "src\\\x8c\x63.txt",
                                          "src\\\xc7\xd1\xb1\xdb.txt", "src\\\xc6\xfa\xb4\xf5",
                                          "src\\\xc6\xfa\xb4\xf5\\\xc6\xc4\xc0\xcf.txt"}));

  // Back out below another folder: every name as it was.
  tree->Folder("again");
  ASSERT_TRUE(MoveFileW(Wide(tree->Path("arc.kbp")).c_str(),
                        Wide(tree->Path("again\\arc.kbp")).c_str()));
  ExtractWithNewForm({L"/d", Wide(tree->Path("again\\arc.kbp"))});
  EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesExtractDone});
  EXPECT_TRUE(seam.Errors().empty()) << seam.Errors()[0];
  const std::wstring out = Wide(tree->Path("again\\src")) + L"\\";
  for (const std::wstring& n : names)
    EXPECT_EQ(ReadWide(out + n), "bytes of entry " + std::to_string(&n - names));
  EXPECT_FALSE(win::IsFile((out + L"_.txt").c_str()));
}

// Through the archiver's own round trip a file keeps its time and its read-only and hidden
// marks, and a folder its time, set after everything inside it was written.
TEST_F(NamesTest, TimesAndMarksComeBackThroughTheArchiver) {
  const uint64_t kFileTime = 125000000012345670ull;    // 1997-02-11, with 100-ns units
  const uint64_t kFolderTime = 132000000000000000ull;  // 2019-04-12
  const std::wstring src = Wide(tree->Path("keep")) + L"\\";
  const std::wstring folder = src + L"\xD83D\xDE00";  // an emoji
  WriteWide(src + L"plain.txt", "plain");
  WriteWide(src + L"ro.txt", "read-only");
  WriteWide(src + L"hid.txt", "hidden");
  WriteWide(folder + L"\\in.txt", "inside");
  for (const wchar_t* f : {L"plain.txt", L"ro.txt", L"hid.txt"})
    ASSERT_EQ(win::SetTime((src + f).c_str(), kFileTime), 0u);
  ASSERT_EQ(win::SetTime(folder.c_str(), kFolderTime), 0u);
  ASSERT_TRUE(SetFileAttributesW((src + L"ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesW((src + L"hid.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(GetFileAttributesW((src + L"hid.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN)
      << "this file system keeps no hidden mark";

  DropWide({src.substr(0, src.size() - 1)});
  seam.saveName = tree->Path("keep.kbp");
  form->OnCompressClick();
  ASSERT_TRUE(WaitForRunEnd());
  ASSERT_EQ(seam.Messages(), std::vector<std::string>{kBytesCompressDone});
  tree->Folder("again");
  ASSERT_TRUE(MoveFileW(Wide(tree->Path("keep.kbp")).c_str(),
                        Wide(tree->Path("again\\keep.kbp")).c_str()));
  ExtractWithNewForm({L"/d", Wide(tree->Path("again\\keep.kbp"))});
  EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesExtractDone});

  const std::wstring out = Wide(tree->Path("again\\keep")) + L"\\";
  struct Expected {
    std::wstring path;
    uint64_t time;
    DWORD marks;  // read-only and hidden
  };
  const Expected expected[] = {
      {out + L"plain.txt", kFileTime, 0},
      {out + L"ro.txt", kFileTime, FILE_ATTRIBUTE_READONLY},
      {out + L"hid.txt", kFileTime, FILE_ATTRIBUTE_HIDDEN},
      {out + L"\xD83D\xDE00", kFolderTime, 0},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(&e - expected);
    uint64_t time = 0;
    DWORD attributes = 0;
    ASSERT_TRUE(win::ReadStamp(e.path.c_str(), &time, &attributes));
    EXPECT_EQ(time / 10000000, e.time / 10000000);  // to the second at least
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), e.marks);
  }
  EXPECT_EQ(ReadWide(out + L"\xD83D\xDE00\\in.txt"), "inside");
  for (const std::wstring& base : {src, out})
    SetFileAttributesW((base + L"ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A damaged extension block (its CRC-32 does not match) is said in one box; the entries come
// out all the same, under their index names and without the block's times.
TEST_F(NamesTest, ADamagedExtensionBlockIsAWarningAndTheIndexNamesAreUsed) {
  const uint64_t kFileTime = 125000000012345670ull;
  kbptest::ArchiveBuilder a;
  a.File("_.txt", "emoji");
  kbp::ExtensionWriter w;
  w.AddRealName(0, "\xF0\x9F\x98\x80.txt", 8);
  w.AddTime(0, kFileTime);
  std::string block = kbptest::ExtensionBlockOf(w);
  block[block.size() - 1] ^= 0x5A;  // the last byte of the footer's CRC-32
  const std::string folder = tree->Folder("bad");
  tree->File("bad\\arc.kbp", a.Build(block));
  ExtractWithNewForm({L"/d", Wide(folder + "\\arc.kbp")});
  EXPECT_EQ(seam.Errors(),
            std::vector<std::string>{folder + "\\arc.kbp\r\n" + kBytesExtensionDamaged});
  EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesExtractDone});
  EXPECT_EQ(ReadFileBytes(folder + "\\_.txt"), "emoji");
  EXPECT_FALSE(win::IsFile((Wide(folder) + L"\\\xD83D\xDE00.txt").c_str()));
  uint64_t time = 0;
  DWORD attributes = 0;
  ASSERT_TRUE(win::ReadStamp((Wide(folder) + L"\\_.txt").c_str(), &time, &attributes));
  EXPECT_NE(time, kFileTime);
}

// Real names that would leave the extraction folder or name a drive are not used, and a record
// for a line the index does not have is passed over: the entries come out under their index
// names, with no box but the end box.
TEST_F(NamesTest, HostileRealNamesAreNotUsed) {
  kbptest::ArchiveBuilder a;
  a.File("up_", "dot dot");
  a.File("C_", "drive");
  a.File("sub\\x", "one name more");
  kbp::ExtensionWriter w;
  w.AddRealName(0, "..\\up", 5);
  w.AddRealName(1, "C:", 2);
  w.AddRealName(2, "sub/a/x", 7);
  w.AddTime(10000, 1);
  const std::string folder = tree->Folder("hostile");
  tree->File("hostile\\arc.kbp", a.Build(kbptest::ExtensionBlockOf(w)));
  ExtractWithNewForm({L"/d", Wide(folder + "\\arc.kbp")});
  EXPECT_TRUE(seam.Errors().empty()) << seam.Errors()[0];
  EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesExtractDone});
  EXPECT_EQ(ReadFileBytes(folder + "\\up_"), "dot dot");
  EXPECT_EQ(ReadFileBytes(folder + "\\C_"), "drive");
  EXPECT_EQ(ReadFileBytes(folder + "\\sub\\x"), "one name more");
  EXPECT_FALSE(Exists(tree->root() + "\\up"));
}

// Things in a folder that are neither files nor folders (a named pipe, a link to nowhere) are
// left out and reported as names that cannot be stored are, never stored as folders.
TEST_F(NamesTest, ItemsThatAreNeitherFilesNorFoldersAreLeftOut) {
  tree->File("odd\\a.txt", "a");
  std::string odd = UnixPath(tree->Path("odd"));
  std::string done = tree->Path("made");
  ASSERT_TRUE(RunUnixCommand("/bin/sh -c \"mkfifo '" + odd + "/pipe' && ln -s '" + odd +
                                 "/nowhere' '" + odd + "/dangling' && touch '" +
                                 UnixPath(tree->Path("")) + "made'\"",
                             [&] { return Exists(done); }));
  Drop({tree->Path("odd")});
  ASSERT_EQ(form->entryList.Count(), 1u);
  EXPECT_EQ(Caption(0), "odd\\a.txt");
  ASSERT_EQ(seam.Errors().size(), 1u);
  // Wine's folder listing passes the link to nowhere over; the pipe it lists, and it is left out.
  const std::string count = std::string("\r\n") + kBytesLeftOutBefore + "1" + kBytesLeftOutAfter;
  const std::string box = seam.Errors()[0];
  EXPECT_EQ(box.rfind(tree->Path("odd\\pipe\r\n"), 0), 0u) << box;
  ASSERT_GE(box.size(), count.size());
  EXPECT_EQ(box.substr(box.size() - count.size()), count);
}

// "/c" with forward slashes stores relative captions, as with backslashes.
TEST_F(NamesTest, CompressingAPathWithForwardSlashesStoresRelativeCaptions) {
  tree->File("fw\\photos\\a.txt", "a");
  std::string slashed = tree->Path("fw\\photos");
  for (char& c : slashed)
    if (c == '\\') c = '/';
  RegistryStub registry;
  form->Startup({L"/c", Wide(slashed)}, registry);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesCompressDone});
  EXPECT_EQ(Narrow(form->ArchiveName()), tree->Path("fw\\photos.kbp"));
  ReadArchive archive = ReadArchiveFile(tree->Path("fw\\photos.kbp"));
  ASSERT_TRUE(archive.ok) << archive.problem;
  ASSERT_EQ(archive.entries.size(), 1u);
  EXPECT_EQ(archive.entries[0].path, "photos\\a.txt");
}

// "/d" with a relative, a drive-relative and a forward-slash path extracts beside the archive,
// not into the root of the drive.
TEST_F(NamesTest, ArchivePathsInEveryFormExtractBesideTheArchive) {
  const std::string archive = ArchiveOf({{"inside\\a.txt", "a"}});
  wchar_t saved[MAX_PATH + 1];
  ASSERT_TRUE(GetCurrentDirectoryW(MAX_PATH + 1, saved));
  std::string folder = tree->Folder("forms");
  std::string slashed = folder;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  struct Form {
    const char* what;
    std::wstring arg;
  };
  const Form forms[] = {
      {"relative", L"rel.kbp"},
      {"drive-relative", std::wstring(1, wchar_t(folder[0])) + L":drv.kbp"},
      {"forward slashes", Wide(slashed) + L"/fwd.kbp"},
  };
  const char* const names[] = {"rel", "drv", "fwd"};
  ASSERT_TRUE(SetCurrentDirectoryW(Wide(folder).c_str()));
  for (size_t i = 0; i < std::size(forms); ++i) {
    SCOPED_TRACE(forms[i].what);
    tree->File("forms\\" + std::string(names[i]) + ".kbp", archive);
    ExtractWithNewForm({L"/d", forms[i].arg});
    EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesExtractDone});
    EXPECT_TRUE(seam.Errors().empty()) << (seam.Errors().empty() ? "" : seam.Errors()[0]);
    EXPECT_EQ(ReadFileBytes(tree->Path("forms\\inside\\a.txt")), "a");
    ASSERT_EQ(seam.explorerStarts.size(), 1u);
    EXPECT_EQ(seam.explorerStarts[0].first, folder + "\\" + names[i]);
    DeleteFileW(Wide(tree->Path("forms\\inside\\a.txt")).c_str());
  }
  SetCurrentDirectoryW(saved);
}

// Thousands of refused entries: five boxes, and the final box carries the count.
TEST_F(NamesTest, ManyRefusedEntriesShowFiveBoxesAndCountThemAll) {
  std::vector<FixtureEntry> entries;
  for (int i = 0; i < 2000; ++i) entries.push_back({"..\\evil" + std::to_string(i) + ".txt", "x"});
  entries.push_back({"good.txt", "good"});
  std::string folder = tree->Folder("many");
  tree->File("many\\arc.kbp", ArchiveOf(entries));
  ExtractWithNewForm({L"/d", Wide(folder + "\\arc.kbp")});
  std::vector<std::string> messages = seam.Messages();
  ASSERT_EQ(messages.size(), 6u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(messages[i].rfind(folder + "\\..\\evil" + std::to_string(i) + ".txt\r\n", 0), 0u)
        << messages[i];
  EXPECT_EQ(messages[5], std::string(kBytesExtractDone) + "\r\n" + kBytesNotExtractedCount +
                             "2000" + kBytesCountUnit);
  EXPECT_EQ(ReadFileBytes(tree->Path("many\\good.txt")), "good");
}

// Device names spelt with superscript digits, the console and clock devices, and an entry path
// that is not valid code page 949 are refused like every other refused path.
TEST_F(NamesTest, DeviceNamesAndUndecodablePathsAreRefused) {
  std::string folder = tree->Folder("dev");
  const std::vector<std::string> refused = {
      "COM\xa9\xf6", "LPT\xa9\xf7", "com\xa9\xf8.txt", "CONIN$", "conout$.txt", "clock$.log",
      "COM0", "lpt0.txt", "bad\xc7\x20.txt" /* a lead byte before a blank */,
      "bad\xff\xff.txt"};
  std::vector<FixtureEntry> entries;
  for (const std::string& path : refused) entries.push_back({path, "x"});
  entries.push_back({"fine.txt", "fine"});
  tree->File("dev\\arc.kbp", ArchiveOf(entries));
  ExtractWithNewForm({L"/d", Wide(folder + "\\arc.kbp")});
  EXPECT_TRUE(seam.Errors().empty()) << seam.Errors()[0];
  std::vector<std::string> messages = seam.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), std::string(kBytesExtractDone) + "\r\n" + kBytesNotExtractedCount +
                                 std::to_string(refused.size()) + kBytesCountUnit);
  EXPECT_EQ(ReadFileBytes(tree->Path("dev\\fine.txt")), "fine");
}

// An entry whose output path is longer than MAX_PATH is extracted (through the long form).
TEST_F(NamesTest, OutputPathOfThreeHundredCharactersIsExtracted) {
  std::string folder = tree->Folder("long");
  std::string caption;
  while (Wide(folder + "\\" + caption).size() < 300)
    caption += "\xc7\xd1\xb1\xdb folder " + std::to_string(caption.size()) + "\\";
  caption += "file.txt";
  tree->File("long\\arc.kbp", ArchiveOf({{caption, "far down"}}));
  ExtractWithNewForm({L"/d", Wide(folder + "\\arc.kbp")});
  EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesExtractDone});
  std::wstring target = Wide(folder + "\\" + caption);
  ASSERT_GT(target.size(), 300u);
  EXPECT_EQ(ReadWide(target), "far down");
}

}  // namespace
}  // namespace test
