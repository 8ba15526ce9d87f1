// Names and paths from outside: file names that code page 949 cannot hold exactly, paths given
// in every form the command line allows, hostile entry paths by the thousand, and output paths
// beyond MAX_PATH.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "PipelineTestSupport.h"
#include "archiver/shell/ShellRegistry.h"
#include "win32/File.h"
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

// A registry that takes every write (start-up registers the file type first).
class RegistryStub : public archiver::ShellRegistry {
 public:
  bool CreateKey(HKEY, const std::string&) override { return true; }
  bool SetValue(const std::string&, DWORD, const void*, DWORD) override { return true; }
  void CloseKey() override {}
  void NotifyAssociationsChanged() override {}
};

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
// those items are left out with one box, nothing outside the folder is read, the archive stays
// readable, and the names that have an exact form come back byte for byte.
TEST_F(NamesTest, NamesWithoutAnExactFormAreLeftOutAndNothingOutsideIsRead) {
  tree->File("secret.txt", "DECOY from the parent folder");
  const std::wstring src = Wide(tree->Path("src")) + L"\\";
  struct Name {
    std::wstring name;
    bool kept;
  };
  const Name names[] = {
      {L"..\x20A9secret.txt", false},        // won sign: would be "..\secret.txt"
      {L"x\x00A6y.txt", false},               // broken bar: would be "x|y.txt"
      {L"\xD83D\xDE00.txt", false},           // an emoji: would be "??.txt"
      {L"\x0E2A\x0E27\x0E31\x0E2A.txt", false},  // Thai
      {L"\xB620.txt", true},                  // 똠: extended range, trail byte 'c'
      {L"\xD55C\xAE00.txt", true},            // 한글
      {L"\xD3F4\xB354\\\xD30C\xC77C.txt", true},  // 폴더\파일
  };
  for (const Name& n : names)
    WriteWide(src + n.name, "bytes of entry " + std::to_string(&n - names));

  DropWide({src.substr(0, src.size() - 1)});
  ASSERT_EQ(seam.Errors().size(), 1u);
  const std::string box = seam.Errors()[0];
  EXPECT_EQ(box.rfind(tree->Path("src\\"), 0), 0u) << box;  // the full path of the first
  const std::string count = std::string("\r\n") + kBytesLeftOutBefore + "4" + kBytesLeftOutAfter;
  ASSERT_GE(box.size(), count.size());
  EXPECT_EQ(box.substr(box.size() - count.size()), count);
  // 똠.txt, 한글.txt, 폴더, 폴더\파일.txt
  ASSERT_EQ(form->entryList.Count(), 4u);

  seam.saveName = tree->Path("arc.kbp");
  form->OnCompressClick();
  ASSERT_TRUE(WaitForRunEnd());
  ASSERT_EQ(seam.Messages(), std::vector<std::string>{kBytesCompressDone});

  ReadArchive archive = ReadArchiveFile(tree->Path("arc.kbp"));
  ASSERT_TRUE(archive.ok) << archive.problem;
  std::vector<std::string> paths;
  for (const ReadEntry& e : archive.entries) {
    paths.push_back(e.path);
    EXPECT_EQ(e.content.find("DECOY"), std::string::npos) << e.path;
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"src\\\x8c\x63.txt", "src\\\xc7\xd1\xb1\xdb.txt",
                                             "src\\\xc6\xfa\xb4\xf5",
                                             "src\\\xc6\xfa\xb4\xf5\\\xc6\xc4\xc0\xcf.txt"}));

  // Back out below another folder: every kept name as it was.
  tree->Folder("again");
  ASSERT_TRUE(MoveFileW(Wide(tree->Path("arc.kbp")).c_str(),
                        Wide(tree->Path("again\\arc.kbp")).c_str()));
  ExtractWithNewForm({L"/d", Wide(tree->Path("again\\arc.kbp"))});
  EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesExtractDone});
  const std::wstring out = Wide(tree->Path("again\\src")) + L"\\";
  for (const Name& n : names) {
    if (n.kept) {
      EXPECT_EQ(ReadWide(out + n.name), "bytes of entry " + std::to_string(&n - names));
    } else {
      EXPECT_FALSE(win::IsFile((out + n.name).c_str()));
    }
  }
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
